#include "program/program_run.h"

#include <filesystem>
#include <system_error>

#include "platform/base/program_exit.h"

namespace quorvalent {

ProgramRun::ProgramRun(Backend& backend, const RunOptions& options)
    : platform(backend), program(platform) {
  program.resultsLogPath = options.resultsLogPath;
  program.keepLastRun = !options.keepRunsIn.empty();
  platform.keepTextScreen(options.closingScreen);
  keepRunsIn_ = options.keepRunsIn;
}

int ProgramRun::run() {
  if (!keepRunsIn_.empty()) {
    // Entered before the log is made: tennis.dat, the kept runs and the
    // PrintScreen pictures all go there.
    std::error_code error;
    std::filesystem::create_directories(keepRunsIn_, error);
    const char* what = "make";
    if (!error) {
      what = "change into";
      std::filesystem::current_path(keepRunsIn_, error);
    }
    if (error) {
      platform.reportError(std::string("cannot ") + what + " the folder \"" + keepRunsIn_ +
                           "\" for the results: " + error.message());
      return 1;
    }
  }
  try {
    program.RunProgram();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  // A run that ended as it should: its closing lines stay until dismissed.
  platform.holdTextScreen();
  return program.exitStatus();
}

int runTennis(Backend& backend, const RunOptions& options) {
  return ProgramRun(backend, options).run();
}

}  // namespace quorvalent
