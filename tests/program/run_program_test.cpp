#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/program/program_fixture.h"

namespace quorvalent::testing {
namespace {

// --- leaving at once ---

struct LeaveCase {
  const char* name;
  PcKey key;
};

class LeaveStraightFromTheMenu : public ProgramTest,
                                 public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveStraightFromTheMenu, LeavesAnEmptyLogAndNoWinnerLine) {
  passTitles();
  key(GetParam().key);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(logExists());
  EXPECT_EQ(logBytes(), "");
  EXPECT_EQ(backend.console(), kCredits);
  EXPECT_EQ(backend.errors(), "");
  EXPECT_FALSE(backend.screenOpen());
  EXPECT_TRUE(backend.scriptDone());
}

// Alt+W gives 0 and then its scan code 17, which the menu takes as Ctrl+Q.
INSTANTIATE_TEST_SUITE_P(Keys, LeaveStraightFromTheMenu,
                         ::testing::Values(LeaveCase{"CtrlQ", characterKey(kCtrlQKey)},
                                           LeaveCase{"AltW", specialKey(17)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, AKeyThatIsNoMenuChoiceKeepsTheMenuWaiting) {
  passTitles();
  type("x4q\x1B");
  key(specialKey(0x48));  // an arrow: 0, then 'H'
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(logBytes(), "");
  EXPECT_TRUE(backend.scriptDone());
}

TEST_F(ProgramTest, AnOldLogIsTruncatedAtStart) {
  test_support::writeFile(tennis.resultsLogPath, "an earlier run\r\n");
  passTitles();
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(logBytes(), "");
}

// --- games and their results ---

struct GameResult {
  uint8_t mode;
  int16_t score2;
  int16_t score1;
};

struct ResultsCase {
  const char* name;
  std::vector<GameResult> games;
  std::string log;     // code page 866
  std::string winner;  // the name in the closing line (UTF-8), empty for none
};

class GameResults : public ProgramTest, public ::testing::WithParamInterface<ResultsCase> {};

TEST_P(GameResults, AreLoggedAndTheLastOneClosesTheRun) {
  const ResultsCase& c = GetParam();
  passTitles("Ann", "Bob");
  for (const GameResult& game : c.games) playGame(game.mode, game.score2, game.score1);
  key(kCtrlQKey);

  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(watcher.allRigsUsed());
  EXPECT_EQ(logBytes(), c.log);
  const std::string winner_line =
      c.winner.empty() ? "" : std::string(kLastWinnerUtf8) + c.winner + "\r\n";
  EXPECT_EQ(backend.console(), winner_line + std::string(kCredits));
  EXPECT_EQ(backend.errors(), "");
}

// In every case the menu is shown again after the last game before Ctrl+Q.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameResults,
    ::testing::Values(
        ResultsCase{"LevelGameWritesNothing", {{'1', 0, 0}}, "", ""},
        ResultsCase{"BottomPlayerWins", {{'1', 3, 5}}, logLine("Ann", "3", "5"), "Ann"},
        ResultsCase{"TopSideWins", {{'2', 15, 7}}, logLine("Bob", "15", "7"), "Bob"},
        ResultsCase{"TrainingIsLoggedToo", {{'3', 2, 11}}, logLine("Ann", "2", "11"), "Ann"},
        ResultsCase{"LinesInPlayOrder",
                    {{'1', 2, 0}, {'2', 1, 4}},
                    logLine("Bob", "2", "0") + logLine("Ann", "1", "4"),
                    "Ann"},
        ResultsCase{"LastGameLevelGivesNoWinnerLine",
                    {{'2', 5, 3}, {'1', 0, 0}},
                    logLine("Bob", "5", "3"),
                    ""},
        ResultsCase{"EarlierLevelGameChangesNothing",
                    {{'1', 0, 0}, {'3', 6, 1}},
                    logLine("Bob", "6", "1"),
                    "Bob"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, EmptyNamesLeaveOnlyTheTextsAroundThem) {
  passTitles("", "");
  playGame('1', 3, 5);
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(logBytes(), logLine("", "3", "5"));
  EXPECT_EQ(backend.console(), std::string(kLastWinnerUtf8) + "\r\n" + std::string(kCredits));
}

TEST_F(ProgramTest, CyrillicNamesAreLoggedInCp866AndShownInUtf8) {
  const std::string ivan = "\x88\xA2\xA0\xAD";  // "Иван"
  passTitles(ivan, "\x8F\xA5\xE2\xE0");         // "Петр"
  playGame('1', 1, 2);
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(tennis.state.name1.view(), ivan);
  EXPECT_EQ(logBytes(), logLine("Иван", "1", "2"));
  EXPECT_EQ(backend.console(), std::string(kLastWinnerUtf8) + "Иван\r\n" + std::string(kCredits));
}

// A game that reaches 15 points while "3" is the command in force runs
// straight into training, without the menu and its resets, yet the game that
// led there is logged before training starts.
class ChainIntoTraining : public ProgramTest, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(ChainIntoTraining, LogsTheFinishedGameBeforeTraining) {
  passTitles("Ann", "Bob");
  key(GetParam());
  t_ms += 1000;
  key('6');  // the bottom racket runs to the right edge and stays there
  t_ms += 40000;
  key('3');
  watcher.rig({'3', 4, 15});  // the game reaches 15 with "3" in force
  std::string log_in_training;
  int16_t racket_in_training = 0;
  bool chained = false;
  watcher.onKey = [&](uint8_t byte) {
    if (byte == '3') chained = true;
    if (byte == kEscapeKey && chained) {
      log_in_training = logBytes();
      racket_in_training = tennis.state.racket1X;
    }
  };
  t_ms += 3000;
  key(kEscapeKey);
  watcher.rig({kEscapeKey, 2, 1});  // training left with Escape
  t_ms += 1000;
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(watcher.allRigsUsed());
  EXPECT_EQ(log_in_training, logLine("Ann", "4", "15"));
  EXPECT_EQ(racket_in_training, 590);  // the menu would have put it back at 300
  EXPECT_EQ(logBytes(), logLine("Ann", "4", "15") + logLine("Bob", "2", "1"));
  EXPECT_EQ(backend.console(), std::string(kLastWinnerUtf8) + "Bob\r\n" + std::string(kCredits));
}

INSTANTIATE_TEST_SUITE_P(Modes, ChainIntoTraining, ::testing::Values('1', '2'));

// A game that ends at 15 while its mode key is in force is logged, and the
// menu then starts the same mode again without a key.
TEST_F(ProgramTest, AModeKeyStillInForceStartsTheModeAgain) {
  passTitles("Ann", "Bob");
  key('1');
  t_ms += 1000;
  key('1');
  watcher.rig({'1', 15, 3});
  t_ms += 3000;
  key(kEscapeKey);
  watcher.rig({kEscapeKey, 0, 2});
  t_ms += 1000;
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(watcher.allRigsUsed());
  EXPECT_EQ(logBytes(), logLine("Bob", "15", "3") + logLine("Ann", "0", "2"));
}

TEST_F(ProgramTest, CtrlQAsTheLastKeyOfAGameThatReachesFifteenEndsTheRun) {
  passTitles("Ann", "Bob");
  key('1');
  t_ms += 1000;
  key(kCtrlQKey);
  watcher.rig({kCtrlQKey, 15, 9});
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(watcher.allRigsUsed());
  EXPECT_EQ(logBytes(), logLine("Bob", "15", "9"));
  EXPECT_EQ(backend.console(), std::string(kLastWinnerUtf8) + "Bob\r\n" + std::string(kCredits));
}

// Every screen is announced as it begins, so that a backend's own controls
// (the page's touch controls) fit what the player sees.
TEST_F(ProgramTest, EachScreenIsAnnouncedAsItBegins) {
  passTitles();
  playGame('2', 0, 0);
  playGame('1', 0, 0);
  playGame('3', 0, 0);
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  using enum ScreenKind;
  std::vector<ScreenKind> kinds;
  for (const auto& shown : backend.screensShown()) kinds.push_back(shown.kind);
  EXPECT_EQ(kinds, (std::vector<ScreenKind>{kTitle, kNameEntry, kMenu, kTwoPlayerGame, kMenu,
                                            kWallGame, kMenu, kTrainingGame, kMenu}));
  // The name entry only once the welcome screen's key has been read.
  ASSERT_GE(watcher.reads().size(), 2u);
  EXPECT_GE(backend.screensShown()[1].at_ms, watcher.reads()[1].got_ms);
}

// --- failures (those of POSIX systems' own files: run_program_posix_test.cpp) ---

// Standard output closed or full: the games are logged, the loss of the
// closing lines is said on standard error and shown in the status.
TEST_F(ProgramTest, ClosingLinesThatCannotBeWrittenAreReportedWithStatus1) {
  backend.failConsole("Broken pipe");
  passTitles("Ann", "Bob");
  playGame('1', 3, 5);
  key(kCtrlQKey);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(logBytes(), logLine("Ann", "3", "5"));
  EXPECT_EQ(backend.errors(),
            "Quorvalent Tennis: cannot write the closing lines to standard output: Broken pipe\n");
}

// The screen lost for good at some moment of the run (its display gone): the
// run ends at once as after Ctrl+Q, with status 1 and a line saying why,
// every finished game logged and the closing lines written.
enum class LossMoment { kLogo, kNameEntry, kMenu, kGame };

struct ScreenLossCase {
  const char* name;
  LossMoment moment;
};

void PrintTo(const ScreenLossCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenLossTest : public ProgramTest, public ::testing::WithParamInterface<ScreenLossCase> {};

TEST_P(ScreenLossTest, EndsTheRunWithTheClosingLinesAndStatus1) {
  const LossMoment moment = GetParam().moment;
  if (moment == LossMoment::kNameEntry) {
    key(' ');
    key(' ');
    type("An");
  }
  if (moment >= LossMoment::kMenu) {
    passTitles("Ann", "Bob");
    playGame('1', 3, 5);
  }
  if (moment == LossMoment::kGame) {
    key('3');  // a training game, cut short: not logged
    t_ms += 2000;
  }
  backend.scheduleScreenLoss(t_ms += 250, "the display went away");
  // Keys that would have come later, never read.
  key('2');
  key(kCtrlQKey);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(backend.errors(), "Quorvalent Tennis: the display went away; the game ends\n");
  const bool finished = moment >= LossMoment::kMenu;
  EXPECT_EQ(logBytes(), finished ? logLine("Ann", "3", "5") : "");
  EXPECT_EQ(backend.console(),
            (finished ? std::string(kLastWinnerUtf8) + "Ann\r\n" : "") + std::string(kCredits));
  EXPECT_FALSE(backend.screenOpen());
}

INSTANTIATE_TEST_SUITE_P(Moments, ScreenLossTest,
                         ::testing::Values(ScreenLossCase{"AtTheLogo", LossMoment::kLogo},
                                           ScreenLossCase{"InTheNameEntry", LossMoment::kNameEntry},
                                           ScreenLossCase{"InTheMenu", LossMoment::kMenu},
                                           ScreenLossCase{"InAGame", LossMoment::kGame}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each line is in the file as soon as its game ends, so an abrupt end loses nothing.
TEST_F(ProgramTest, CtrlBreakAfterAGameKeepsItsLine) {
  passTitles("Ann", "Bob");
  playGame('1', 3, 5);
  backend.scheduleBreak(t_ms += 100);
  EXPECT_EQ(run(), kExitBreak);
  EXPECT_EQ(logBytes(), logLine("Ann", "3", "5"));
}

TEST_F(ProgramTest, AScreenThatCannotOpenEndsAtTheFirstDrawing) {
  backend.failScreen("no display");
  passTitles();
  key(kCtrlQKey);
  EXPECT_EQ(run(), kExitGraphicsError);
  EXPECT_EQ(backend.console(), "BGI Error: Graphics not initialized (use InitGraph)\r\n");
  EXPECT_TRUE(watcher.reads().empty());
  EXPECT_TRUE(logExists());
}

// The real entry point keeps its log in the current directory.
TEST_F(ProgramTest, RunTennisWritesTennisDatInTheCurrentDirectory) {
  test_support::writeFile(scratch / "tennis.dat", "an earlier run\r\n");
  HeadlessBackend fresh;
  int64_t at_ms = 0;
  for (char c : std::string_view("  A\rB\r\x11")) fresh.scheduleKey(at_ms += 100, characterKey(c));
  int status = -1;
  {
    test_support::WorkingDirectory in(scratch.path());
    status = runTennis(fresh);
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(test_support::readFile(scratch / "tennis.dat"), "");
  EXPECT_EQ(fresh.console(), kCredits);
}

TEST_F(ProgramTest, RunTennisReturnsTheStatusAnEndedRunCarries) {
  HeadlessBackend fresh;
  fresh.failScreen("no display");
  test_support::WorkingDirectory in(scratch.path());
  EXPECT_EQ(runTennis(fresh), kExitGraphicsError);
}

// --- every run kept (--keep-runs) ---

// One run in the folder, Ann winning a wall game at 3 : score1.
int runInFolder(const std::filesystem::path& folder, int16_t score1) {
  HeadlessBackend backend;
  TennisSession run(backend, {.keepRunsIn = folder.string()});
  RunWatcher watcher(run.program);
  run.platform.setObserver(&watcher);
  int64_t t_ms = 0;
  auto key = [&](uint8_t byte) { backend.scheduleKey(t_ms += 100, characterKey(byte)); };
  for (const char c : std::string_view("  Ann\rBob\r1")) {
    key(c == '\r' ? kEnterKey : static_cast<uint8_t>(c));
  }
  t_ms += 1000;
  key(kEscapeKey);
  watcher.rig({kEscapeKey, 3, score1});
  t_ms += 1000;
  key(kCtrlQKey);
  const int status = run.run();
  run.platform.setObserver(nullptr);
  return status;
}

// The run goes into a folder made for it, where each start keeps the last
// run's lines beside the new log; the directory it was started in gets nothing.
TEST(KeepRuns, EachRunIsInTheFolderAndTheLastOneIsKept) {
  test_support::ScratchDir scratch("keep-runs");
  const test_support::WorkingDirectory here(scratch.path());
  const std::filesystem::path folder = scratch / "data" / "quorvalent-tennis";
  ASSERT_EQ(runInFolder(folder, 5), 0);
  EXPECT_EQ(test_support::readFile(folder / "tennis.dat"), logLine("Ann", "3", "5"));
  ASSERT_EQ(runInFolder(folder, 7), 0);
  EXPECT_EQ(test_support::readFile(folder / "tennis.dat"), logLine("Ann", "3", "7"));
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename() != "tennis.dat") {
      kept.push_back(test_support::readFile(entry.path()));
      EXPECT_TRUE(entry.path().filename().string().starts_with("tennis-"));
    }
  }
  EXPECT_EQ(kept, std::vector<std::string>{logLine("Ann", "3", "5")});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

// A folder that cannot be made stops the run before anything else.
TEST(KeepRuns, AFolderThatCannotBeMadeStopsTheRun) {
  test_support::ScratchDir scratch("keep-runs-blocked");
  const test_support::WorkingDirectory here(scratch.path());
  test_support::writeFile(scratch / "a file", "x");
  HeadlessBackend backend;
  TennisSession run(backend, {.keepRunsIn = (scratch / "a file" / "runs").string()});
  EXPECT_EQ(run.run(), 1);
  EXPECT_NE(backend.errors().find("cannot make the folder"), std::string::npos) << backend.errors();
  EXPECT_FALSE(backend.screenOpen());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()), {}), 1);
}

}  // namespace
}  // namespace quorvalent::testing
