#pragma once

#include <string>

#include "platform/base/backend.h"
#include "platform/facade/platform.h"
#include "program/tennis_program.h"

namespace quorvalent {

struct RunOptions {
  // Where the results log is created: the current directory unless a tool
  // or a test says otherwise.
  std::string resultsLogPath = "tennis.dat";
  // After leaving, the closing lines stay on the text screen in the window
  // until the player dismisses it (for a run without a terminal).
  bool closingScreen = false;
  // When set, the run changes into this folder (made if missing) and keeps
  // the last run's results log there before creating it afresh, so that
  // every run's results stay.
  std::string keepRunsIn{};
};

// The program on a backend, from start to exit: the one way the game, the
// page, the tools and the tests run it. A watcher that needs the program's
// state (a trace, a test's observer) is set on `platform` before run().
class TennisSession {
 public:
  explicit TennisSession(Backend& backend, const RunOptions& options = {});

  // Runs the program to its end and returns the exit status, whether
  // RunProgram returned or a ProgramExit (Ctrl+Break, a failed screen) ended it.
  int run();

  Platform platform;
  TennisProgram program;

 private:
  std::string keepRunsIn_;
};

// A whole run on a backend; the exit status.
int runTennis(Backend& backend, const RunOptions& options = {});

}  // namespace quorvalent
