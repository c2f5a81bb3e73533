#include "program/program_run.h"

#include "platform/base/program_exit.h"

namespace quorvalent {

ProgramRun::ProgramRun(Backend& backend, const RunOptions& options)
    : platform(backend), program(platform) {
  program.resultsLogPath = options.resultsLogPath;
  platform.keepTextScreen(options.closingScreen);
}

int ProgramRun::run() {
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
