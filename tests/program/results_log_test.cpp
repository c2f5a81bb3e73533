#include "program/results_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quorvalent {
namespace {

class ResultsLogTest : public ::testing::Test {
 protected:
  ResultsLogTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "log-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    path_ = (dir_ / "tennis.dat").string();
  }
  ~ResultsLogTest() override { std::filesystem::remove_all(dir_); }

  std::string bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::filesystem::path dir_;
  std::string path_;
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
  std::ofstream(path_, std::ios::binary) << "old line\r\n";
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  log_.close();
  EXPECT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(bytes(), "");
}

TEST_F(ResultsLogTest, CreateFailsWithTheSystemsReason) {
  std::ofstream(dir_ / "file") << "x";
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

TEST_F(ResultsLogTest, AppendingWithoutAFileFails) {
  EXPECT_FALSE(log_.appendLine("line", error_));
  EXPECT_FALSE(error_.empty());
}

}  // namespace
}  // namespace quorvalent
