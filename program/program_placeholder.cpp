// Placeholder until the program flow lands.
#include "game/tennis.h"

namespace quorvalent {

// With RunProgram empty, runTennis only builds a Platform and a Tennis on the backend and returns
// exitStatus(), while the log's create and appendLine report failure without filling in a reason.
void Tennis::RunProgram() {}
void Tennis::ShowMenu() {}
void Tennis::ShowLogo() {}
void Tennis::AskNames() {}
void Tennis::RecordResult() {}

bool ResultsLog::create(const std::string&, std::string&) { return false; }
bool ResultsLog::appendLine(std::string_view, std::string&) { return false; }
void ResultsLog::close() {}

int runTennis(Backend& backend) {
  Platform platform(backend);
  Tennis tennis(platform);
  try {
    tennis.RunProgram();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return tennis.exitStatus();
}

}  // namespace quorvalent
