// The results log on Windows: the same bytes as elsewhere, and the names
// Windows cannot give a log, down to the whole run's refusal.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program/results_log.h"
#include "tests/program/program_fixture.h"
#include "tests/support/test_files.h"

namespace quorvalent::testing {
namespace {

namespace fs = std::filesystem;
using test_support::readFile;
using test_support::writeFile;

TEST(ResultsLogWindows, LinesGoInAsTheyAreWrittenAndAnOldLogIsEmptied) {
  test_support::ScratchDir dir("log");
  // Declared after dir so that it is destroyed first: Windows does not remove a directory that is
  // a process's current one.
  const test_support::WorkingDirectory here(dir.path());
  writeFile("tennis.dat", "an earlier run\r\n");
  ResultsLog log;
  std::string error;
  ASSERT_TRUE(log.create("tennis.dat", error)) << error;
  // The log is still open while the file is read, which Windows allows only if the log's handle
  // shares reading.
  EXPECT_EQ(readFile("tennis.dat"), "");
  ASSERT_TRUE(log.appendLine("one", error)) << error;
  // A stream in text mode would turn the LF into CR LF and leave CR CR LF here.
  EXPECT_EQ(readFile("tennis.dat"), "one\r\n");
  ASSERT_TRUE(log.appendLine("\x82\xEB", error)) << error;
  EXPECT_EQ(readFile("tennis.dat"), "one\r\n\x82\xEB\r\n");
  EXPECT_TRUE(log.close(error)) << error;
}

// A second game, keeping the last run or not, is refused while the first
// plays: nothing kept, nothing emptied, and it may start once the first ends.
TEST(ResultsLogWindows, ASecondGameIsRefusedAndTheFirstKeepsEveryLine) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "keeping the last run" : "not keeping it");
    test_support::ScratchDir dir("log");
    const std::string path = (dir / "tennis.dat").string();
    ResultsLog first;
    ResultsLog second;
    std::string error;
    const auto start = [&](ResultsLog& log) {
      return keep ? log.createKeepingLastRun(path, error) : log.create(path, error);
    };
    ASSERT_TRUE(first.create(path, error)) << error;
    ASSERT_TRUE(first.appendLine("one", error)) << error;
    EXPECT_FALSE(start(second));
    EXPECT_EQ(error, "it is in use by another game running in this directory");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
    ASSERT_TRUE(first.appendLine("two", error)) << error;
    first.close();
    EXPECT_EQ(readFile(path), "one\r\ntwo\r\n");
    if (!keep) {
      EXPECT_TRUE(second.create(path, error)) << error;
    }
  }
}

// The last run is moved aside before the new log is made: kept once, under
// a name of its own, whatever names the same second already took.
TEST(ResultsLogWindows, TheLastRunIsKeptUnderAFreeName) {
  test_support::ScratchDir dir("log");
  const test_support::WorkingDirectory here(dir.path());
  writeFile("tennis.dat", "last\r\n");
  ResultsLog log;
  std::string error;
  ASSERT_TRUE(log.createKeepingLastRun("tennis.dat", error)) << error;
  log.close();
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != "tennis.dat") kept.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readFile(kept[0]), "last\r\n");
  EXPECT_EQ(readFile("tennis.dat"), "");
  // The same second's name taken: the next one, and the first left alone.
  writeFile("tennis.dat", "again\r\n");
  const HANDLE file = CreateFileW(L"tennis.dat", FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE first = CreateFileW(fs::path(kept[0]).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  FILETIME written{};
  GetFileTime(first, nullptr, nullptr, &written);
  CloseHandle(first);
  SetFileTime(file, nullptr, nullptr, &written);
  CloseHandle(file);
  ASSERT_TRUE(log.createKeepingLastRun("tennis.dat", error)) << error;
  log.close();
  const std::string second = kept[0].substr(0, kept[0].size() - 4) + "-2.dat";
  EXPECT_EQ(readFile(kept[0]), "last\r\n");
  EXPECT_EQ(readFile(second), "again\r\n");
}

// Each fails with a reason, and the run stops before any screen.
class UncreatableLogWindows : public ProgramTest,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(UncreatableLogWindows, StopsTheRunBeforeAnyScreen) {
  const std::string name = GetParam();
  const fs::path readOnly = scratch / "read-only.dat";
  writeFile(readOnly, "kept\r\n");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  fs::create_directory(scratch / "a-directory");
  // NUL and CON are device names and are passed bare. Opening NUL for writing succeeds in Windows,
  // so create has to refuse it by other means than a failed open. The other two names are entries
  // made above in the scratch directory.
  tennis.resultsLogPath = name == "NUL" || name == "CON" ? name : (scratch / name).string();

  // This direct attempt obtains the reason in error, which the run's own message must then
  // contain.
  ResultsLog log;
  std::string error;
  EXPECT_FALSE(log.create(tennis.resultsLogPath, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(log.isOpen());

  // The run should read none of these keys. They would carry a run that wrongly got past the log
  // through to its exit, so the checks below could still fail properly.
  passTitles();
  key(kCtrlQKey);
  EXPECT_EQ(run(), 1);
  EXPECT_NE(backend.errors().find(tennis.resultsLogPath), std::string::npos) << backend.errors();
  EXPECT_NE(backend.errors().find(error), std::string::npos) << backend.errors();
  EXPECT_EQ(backend.console(), "");
  EXPECT_TRUE(watcher.reads().empty());
  EXPECT_EQ(readFile(readOnly), "kept\r\n");
  // Windows refuses to delete a file that has the read-only attribute, so it is cleared before the
  // scratch directory is cleaned up.
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
}

INSTANTIATE_TEST_SUITE_P(Names, UncreatableLogWindows,
                         ::testing::Values("a-directory", "read-only.dat", "NUL", "CON"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "read-only.dat" becomes "readonlydat". Names must still differ after
                           // this.
                           std::string name = info.param;
                           std::erase(name, '-');
                           std::erase(name, '.');
                           return name;
                         });

}  // namespace
}  // namespace quorvalent::testing
