#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvalent {

inline constexpr int kLowestSpeed = 1;
inline constexpr int kHighestSpeed = 4;
inline constexpr int kExitUsage = 2;

// What the game's command line asks for; without arguments, the game as it
// has always been.
struct CommandLine {
  enum class Action { kPlay, kHelp, kVersion, kMistake };
  Action action = Action::kPlay;
  // Every wait of the game lasts 1/speed of its time: frames, tones, delays.
  int speed = kLowestSpeed;
  bool speedGiven = false;  // --speed was there: it beats a kept setting
  // The closing lines stay in the window until dismissed (RunOptions).
  bool closingScreen = false;
  // --keep-runs DIR: the game runs in DIR, made if missing, and keeps the
  // last run's tennis.dat there before it creates it afresh (RunOptions).
  std::string keepRunsIn;
  // --error-box: a failure that stops the start is also shown in a message
  // box, for a start without a terminal.
  bool errorBox = false;
  // Where to host a guest, "[ADDRESS:]PORT"; empty: no guest (read by the
  // network's own code, which says what is wrong with it).
  std::string host;
  // A relay to host through, "ADDRESS:PORT" (with or without --host).
  std::string relay;
  // A host's link to join as its guest; empty: play here.
  std::string join;
  // For a mistake: one line for standard error, without its line end.
  std::string mistake;
};

// The arguments after the program's name, read in order; --help, --version
// or the first mistake decides.
CommandLine parseCommandLine(std::span<const std::string_view> args);

// A speed as the command line gives it: a whole number from kLowestSpeed
// to kHighestSpeed, nothing else; false when it is not one.
bool parseSpeed(std::string_view text, int& speed);

// What --help and --version print on standard output.
std::string usageText();
std::string versionText();

}  // namespace quorvalent
