#pragma once

#include <string>
#include <string_view>

namespace quorvalent {

// What the player chose in the window and finds again at the next start.
// The defaults are the game as it always was.
struct Settings {
  static constexpr int kLowestSpeed = 1;
  static constexpr int kHighestSpeed = 4;
  static constexpr int kLargestScale = 8;

  int speed = kLowestSpeed;
  bool sound = true;
  bool hints = true;  // the keys beside the picture
  int scale = 0;      // the window's whole-number scale; 0: the largest that fits
  bool fullscreen = false;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The settings file's text, and back: "name=value" lines, # for comments.
// False, with the line and why, when it is not such a file; a setting it
// does not name keeps its default.
std::string settingsText(const Settings& settings);
bool parseSettings(std::string_view text, Settings& settings, std::string& why);

// Reads the file at path. A file that is not there gives the defaults
// quietly; one that cannot be read or is not understood gives the defaults
// and, in error, one line saying so.
Settings loadSettings(const std::string& path, std::string& error);
// Writes it whole (a new file renamed over the old one), making its folder
// if need be; false with one line in error.
bool saveSettings(const std::string& path, const Settings& settings, std::string& error);

}  // namespace quorvalent
