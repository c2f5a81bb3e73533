#include "program/tennis_session.h"

#include <string>

#include "platform/base/program_exit.h"
#include "program/results_log.h"

namespace quorvalent {

TennisSession::TennisSession(Backend& backend, const RunOptions& options)
    : platform(backend), program(platform) {
  program.resultsLogPath = options.resultsLogPath;
  program.keepLastRun = !options.keepRunsIn.empty();
  platform.keepTextScreen(options.closingScreen);
  keepRunsIn_ = options.keepRunsIn;
}

int TennisSession::run() {
#ifndef TENNIS_NO_KEPT_RUNS
  if (!keepRunsIn_.empty()) {
    // Entered before the log is made: tennis.dat, the kept runs and the
    // PrintScreen pictures all go there.
    std::string error;
    const char* what = "";
    if (!enterFolder(keepRunsIn_, error, what)) {
      platform.reportError(std::string("cannot ") + what + " the folder \"" + keepRunsIn_ +
                           "\" for the results: " + error);
      return 1;
    }
  }
#endif
  try {
    program.RunProgram();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  // A run that ended as it should: its closing lines stay until dismissed.
  try {
    platform.holdTextScreen();
  } catch (const ScreenLost& lost) {
    program.reportScreenLost(lost.reason, true);
  }
  return program.exitStatus();
}

int runTennis(Backend& backend, const RunOptions& options) {
  return TennisSession(backend, options).run();
}

}  // namespace quorvalent
