#pragma once

namespace quorvalent {

// Thrown to end the run: unwinds to main, which returns the status, so that
// everything that owns a file is closed on the way.
struct ProgramExit {
  int status;
};

inline constexpr int kExitGraphicsError = 1;
inline constexpr int kExitBreak = 255;

}  // namespace quorvalent
