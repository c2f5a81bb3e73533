#include "program/results_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

using test_support::readFile;
using test_support::writeFile;

class ResultsLogTest : public ::testing::Test {
 protected:
  std::string bytes() const { return readFile(path_); }

  test_support::ScratchDir dir_{"log"};
  std::string path_ = (dir_ / "tennis.dat").string();
  ResultsLog log_;
  std::string error_;
};

TEST_F(ResultsLogTest, EachLineIsOnDiskAsSoonAsItIsAppended) {
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  EXPECT_EQ(bytes(), "");
  ASSERT_TRUE(log_.appendLine("one", error_)) << error_;
  EXPECT_EQ(bytes(), "one\r\n");
  ASSERT_TRUE(log_.appendLine("\x82\xEB", error_)) << error_;
  EXPECT_EQ(bytes(), "one\r\n\x82\xEB\r\n");
  EXPECT_TRUE(log_.close(error_)) << error_;
  EXPECT_FALSE(log_.isOpen());
}

TEST_F(ResultsLogTest, CreateTruncatesAnOldLog) {
  writeFile(path_, "old line\r\n");
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  log_.close();
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(bytes(), "");
}

TEST_F(ResultsLogTest, CreateFailsWithTheSystemsReason) {
  writeFile(dir_ / "file", "x");
  EXPECT_FALSE(log_.create((dir_ / "file" / "tennis.dat").string(), error_));
  EXPECT_EQ(error_, "Not a directory");
  EXPECT_FALSE(log_.isOpen());
  EXPECT_FALSE(log_.create((dir_ / "missing" / "tennis.dat").string(), error_));
  EXPECT_EQ(error_, "No such file or directory");
}

TEST_F(ResultsLogTest, AWriteThatCannotReachTheDiskFailsWithTheSystemsReason) {
  ASSERT_TRUE(log_.create("/dev/full", error_)) << error_;
  EXPECT_FALSE(log_.appendLine("line", error_));
  EXPECT_EQ(error_, "No space left on device");
}

TEST_F(ResultsLogTest, AFifoThatNothingReadsFailsAtOnce) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  EXPECT_FALSE(log_.create(path_, error_));
  EXPECT_EQ(error_, "No such device or address (a FIFO that no program reads)");
  EXPECT_FALSE(log_.isOpen());
}

TEST_F(ResultsLogTest, AFifoWithAReaderGetsTheLines) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("one", error_)) << error_;
  char got[16] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 5);
  EXPECT_STREQ(got, "one\r\n");
  close(reader);
}

TEST_F(ResultsLogTest, ASymbolicLinkIsFollowed) {
  const std::filesystem::path elsewhere = dir_ / "elsewhere.dat";
  writeFile(elsewhere, "old\r\n");
  std::filesystem::create_symlink(elsewhere, path_);
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("one", error_)) << error_;
  log_.close();
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(bytes(), "one\r\n");
}

TEST_F(ResultsLogTest, AppendingWithoutAFileFails) {
  EXPECT_FALSE(log_.appendLine("line", error_));
  EXPECT_FALSE(error_.empty());
}

}  // namespace
}  // namespace quorvalent
