// The run's failures that come from POSIX systems' own files: a path
// through a file, a FIFO, a lock another game holds, a full device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "program/results_log.h"
#include "tests/program/program_fixture.h"

namespace quorvalent::testing {
namespace {

TEST_F(UncreatableLogTest, InAPathThroughAFile) {
  const auto blocker = scratch / "not-a-directory";
  test_support::writeFile(blocker, "x");
  tennis.resultsLogPath = (blocker / "tennis.dat").string();
  expectStopBeforeAnyScreen("Not a directory");
}

// Rather than wait for ever for a reader before any window opens.
TEST_F(UncreatableLogTest, AsAFifoThatNothingReads) {
  ASSERT_EQ(mkfifo(tennis.resultsLogPath.c_str(), 0600), 0);
  // Node's file system under WebAssembly makes a plain file instead.
  if (!std::filesystem::is_fifo(tennis.resultsLogPath)) GTEST_SKIP() << "mkfifo made no FIFO here";
  expectStopBeforeAnyScreen("a FIFO that no program reads");
}

// A game already running in the directory keeps its log, and its lines.
TEST_F(UncreatableLogTest, HeldByAnotherGame) {
  if (!test_support::fileLocksHold(scratch.path())) GTEST_SKIP() << "no file locks here";
  ResultsLog first;
  std::string error;
  ASSERT_TRUE(first.create(tennis.resultsLogPath, error)) << error;
  ASSERT_TRUE(first.appendLine("first game", error)) << error;
  expectStopBeforeAnyScreen("it is in use by another game running in this directory");
  EXPECT_EQ(logBytes(), "first game\r\n");
}

TEST_F(ProgramTest, AFailedWriteIsReportedOnceAndTheRunGoesOn) {
  tennis.resultsLogPath = "/dev/full";
  passTitles("Ann", "Bob");
  playGame('1', 3, 5);
  playGame('2', 6, 1);
  key(kCtrlQKey);
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(watcher.allRigsUsed());
  const std::string& errors = backend.errors();
  const auto first = errors.find("No space left on device");
  ASSERT_NE(first, std::string::npos) << errors;
  EXPECT_EQ(errors.find("No space left on device", first + 1), std::string::npos) << errors;
  EXPECT_NE(errors.find("/dev/full"), std::string::npos) << errors;
  // The closing lines still come, naming the last game's winner.
  EXPECT_EQ(backend.console(), std::string(kLastWinnerUtf8) + "Bob\r\n" + std::string(kCredits));
}

}  // namespace
}  // namespace quorvalent::testing
