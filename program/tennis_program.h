#pragma once

#include <string>
#include <string_view>

#include "game/tennis.h"
#include "program/results_log.h"

namespace quorvalent {

// The program flow around the game: start-up, the title screens and names,
// the main loop around the menu, the results log and shut-down. Its routines
// share the game's one GameState; the log that state.resultsLog points at
// lives here, on the program's side.
class TennisProgram : public Tennis {
 public:
  explicit TennisProgram(Platform& platform) : Tennis(platform) { state.resultsLog = &resultsLog_; }

  // Where the results log is created (the current directory unless a tool says otherwise).
  std::string resultsLogPath = "tennis.dat";
  // The last run's log, if it holds lines, is kept beside it before the new one is created.
  bool keepLastRun = false;

  void RunProgram();
  void ShowMenu();
  void ShowLogo();
  void AskNames();
  // Logs the game just played (if its scores differ) and remembers its result.
  void RecordResult();
  // Says on standard error that the screen has gone, and why; while the
  // run goes on, that the game ends with it.
  void reportScreenLost(std::string_view reason, bool runOver);
  // The status the run ends with when RunProgram returns.
  int exitStatus() const { return exitStatus_; }

 private:
  ResultsLog resultsLog_;
  int exitStatus_ = 0;
  bool gamePlayed_ = false;  // a game ran in this pass of the main loop
  bool haveLastResult_ = false;
  int16_t lastScore2_ = 0;
  int16_t lastScore1_ = 0;
  bool logFailed_ = false;
};

}  // namespace quorvalent
