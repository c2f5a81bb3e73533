#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/key_hints.h"
#include "platform/sdl/settings_file.h"

namespace quorvalent {

// What a click on the strip asks for.
struct StripChoice {
  enum class Kind : uint8_t { kNone, kSpeed, kSound, kScale, kFullscreen, kHideHints };
  Kind kind = Kind::kNone;
  int value = 0;  // the speed, the scale (0: fit), sound or fullscreen on (1) or off (0)

  friend bool operator==(const StripChoice&, const StripChoice&) = default;
};

// The strip beside the picture: the keys of the screen the program shows
// (keyboard and pad) and the window's settings, which a click changes.
// Drawn in the console's 8x16 font as palette indices, kStripWidth x 480 at
// 1x, which the presenters scale as they scale the picture. It is the
// window's own: nothing of it reaches the framebuffer, a frame or a
// screenshot.
class KeyStrip {
 public:
  static constexpr int kColumns = 48;
  static constexpr int kRows = 30;

  void setHints(KeyHints hints);
  bool hasHints() const { return hasHints_; }
  void setScreen(ScreenKind kind);
  // The closing lines, held until a key, a click or a pad's button: each
  // of those leaves, so the strip says that and offers no settings.
  void showClosing();
  void setSettings(const Settings& settings);

  // Drawn again since the last take(): the presenters send it again.
  bool changed() const { return changed_; }
  // The pixels, by row, drawn afresh where something changed.
  const std::vector<uint8_t>& take();
  // The choice under a point of the strip at 1x.
  StripChoice choiceAt(int x, int y) const;

  // The text of one row, for tests: each cell's character.
  std::string_view rowText(int row) const;

 private:
  struct Target {
    int row, column, length;
    StripChoice choice;
  };
  void compose();
  void put(int row, int column, std::string_view utf8, uint8_t colour, bool inverted = false);
  void choice(int row, int& column, std::string_view label, StripChoice what, bool chosen);

  KeyHints hints_{};
  bool hasHints_ = false;
  ScreenKind screen_ = ScreenKind::kTitle;
  bool closing_ = false;
  Settings settings_;
  bool changed_ = true;
  std::vector<char> text_ = std::vector<char>(kColumns * kRows, ' ');
  std::vector<uint8_t> colours_ = std::vector<uint8_t>(kColumns * kRows, 0);
  std::vector<uint8_t> inverted_ = std::vector<uint8_t>(kColumns * kRows, 0);
  std::vector<uint8_t> pixels_;
  std::vector<Target> targets_;
};

}  // namespace quorvalent
