// The run: start-up, the main loop around the menu, the results log, shut-down.
#include <charconv>
#include <string>

#include "game/court.h"
#include "game/keys.h"
#include "program/tennis_program.h"

namespace quorvalent {
namespace {

// The log and closing texts are Russian, kept as code-page-866 bytes.
constexpr std::string_view kWonCp866 = "\x82\xEB\xA8\xA3\xE0\xA0\xAB ";  // "Выиграл "
constexpr std::string_view kWithScoreCp866 =
    " \xE1\xAE \xE1\xE7\xF1\xE2\xAE\xAC ";  // " со счётом "
constexpr std::string_view kScoreSeparator = " | ";
constexpr std::string_view kLastWinnerCp866 =
    "\x82 \xAF\xAE\xE1\xAB\xA5\xA4\xAD\xA5\xA9 \xA8\xA3\xE0\xA5 "
    "\xAF\xAE\xA1\xA5\xA4\xA8\xAB ";  // "В последней игре победил "

// Our own closing credits.
constexpr std::string_view kCreditLine1 = "Quorvalent Tennis";
constexpr std::string_view kCreditLine2 = "Thanks for playing!";

// Room for the longest line, even with 16-bit scores at their limits (41 bytes).
using LogLine = FixedText<48>;

void append(LogLine& line, std::string_view text) {
  for (char byte : text) line.push_back(byte);
}

void appendNumber(LogLine& line, int16_t value) {
  char digits[8];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  append(line, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void reportLogFailure(Platform& platform, const std::string& path, std::string_view what,
                      const std::string& reason, std::string_view consequence = {}) {
  std::string message(what);
  message += " the results log \"";
  message += path;
  message += "\": ";
  message += reason;
  message += consequence;
  platform.reportError(message);
}

}  // namespace

void TennisProgram::RunProgram() {
  platform.seedRandomFromClock();
  ResetScoresAndRackets();
  state.ballX = kServeX;

  // Without a log there is nothing to keep the results in: stop before any screen.
  std::string error;
#ifdef TENNIS_NO_KEPT_RUNS
  // The page keeps every run's log itself: it only creates this one.
  const bool created = state.resultsLog->create(resultsLogPath, error);
#else
  const bool created = keepLastRun ? resultsLog_.createKeepingLastRun(resultsLogPath, error)
                                   : state.resultsLog->create(resultsLogPath, error);
#endif
  if (!created) {
    reportLogFailure(platform, resultsLogPath, "cannot create", error);
    exitStatus_ = 1;
    return;
  }

  bool screenLost = false;
  try {
    platform.InitGraph();
    ShowLogo();
    platform.readKey();
    AskNames();

    do {
      gamePlayed_ = false;
      ShowMenu();
      RecordResult();
      // ShowMenu resets the scores and rackets as the next pass begins. The
      // command in force when the pass ends decides, so Ctrl+Q pressed during
      // a game that ran to 15 points also ends the run.
    } while (state.command != kMenuKeys.leave);
  } catch (const ScreenLost& lost) {
    // Nothing can be shown or typed any more: the run ends as after Ctrl+Q,
    // with every finished game logged (the one cut short is not), saying why.
    reportScreenLost(lost.reason, false);
    screenLost = true;
  }

  if (!state.resultsLog->close(error) && !logFailed_) {
    reportLogFailure(platform, resultsLogPath, "cannot close", error);
    logFailed_ = true;
  }
  platform.CloseGraph();

  if (haveLastResult_ && lastScore2_ != lastScore1_) {
    std::string line(kLastWinnerCp866);
    line += (lastScore2_ < lastScore1_ ? state.name1 : state.name2).view();
    platform.writeConsoleLine(line);
  }
  platform.writeConsoleLine(kCreditLine1);
  platform.writeConsoleLine(kCreditLine2);
  // A closed or full standard output loses the closing lines: say so where
  // the player may still see it, and in the status.
  const std::string consoleFailure = platform.consoleFailure();
  if (!consoleFailure.empty()) {
    platform.reportError("cannot write the closing lines to standard output: " + consoleFailure);
  }
  exitStatus_ = logFailed_ || !consoleFailure.empty() || screenLost ? 1 : 0;
}

void TennisProgram::reportScreenLost(std::string_view reason, bool runOver) {
  std::string message(reason);
  if (!runOver) message += "; the game ends";
  platform.reportError(message);
}

void TennisProgram::RecordResult() {
  if (state.score2 != state.score1 && !logFailed_) {
    LogLine line;
    append(line, kWonCp866);
    append(line, (state.score2 < state.score1 ? state.name1 : state.name2).view());
    append(line, kWithScoreCp866);
    appendNumber(line, state.score2);
    append(line, kScoreSeparator);
    appendNumber(line, state.score1);
    std::string error;
    if (!state.resultsLog->appendLine(line.view(), error)) {
      // Reported once; the game goes on, and the run ends with status 1.
      reportLogFailure(platform, resultsLogPath, "cannot write to", error,
                       "; later results are not logged");
      logFailed_ = true;
    }
  }
  if (gamePlayed_) {
    haveLastResult_ = true;
    lastScore2_ = state.score2;
    lastScore1_ = state.score1;
  }
}

}  // namespace quorvalent
