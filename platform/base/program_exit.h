#pragma once

#include <string>

namespace quorvalent {

// Thrown to end the run: unwinds to main, which returns the status, so that
// everything that owns a file is closed on the way.
struct ProgramExit {
  int status;
};

// Thrown when the screen is gone for good in the middle of a run (the
// display's connection lost): nothing can be shown or typed any more, but
// the run still closes its log and writes its closing lines.
struct ScreenLost {
  std::string reason;  // what happened, for the player
};

inline constexpr int kExitGraphicsError = 1;
inline constexpr int kExitBreak = 255;

}  // namespace quorvalent
