/*
 * Drives the results log by itself, with no game running: lines go in through create, appendLine
 * and close, and the bytes are read back from the file by its path. The fixture gives each test a
 * fresh directory, one closed log and one error string, so no test depends on another's file.
 * Failures are judged by the text left in that string as well as by the returned false. Tests that
 * need a FIFO, file locks or a small mounted disk skip themselves where the system cannot provide
 * one.
 */
#include "program/results_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

  // Comes first because path_ is built from it. Members are destroyed in reverse order, so log_
  // goes before the directory it writes in.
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
  // Bytes above 0x7F, as code page 866 uses for Cyrillic, must go in unchanged. These two are not
  // valid UTF-8, so any conversion on the way would show.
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
  // The same object tries again after a failure, and the new reason must replace the old one in
  // error_, not follow it.
  EXPECT_FALSE(log_.create((dir_ / "missing" / "tennis.dat").string(), error_));
  EXPECT_EQ(error_, "No such file or directory");
}

TEST_F(ResultsLogTest, AWriteThatCannotReachTheDiskFailsWithTheSystemsReason) {
  // This device opens like any file but refuses every write for lack of space, so the failure can
  // only appear in appendLine.
  ASSERT_TRUE(log_.create("/dev/full", error_)) << error_;
  EXPECT_FALSE(log_.appendLine("line", error_));
  EXPECT_EQ(error_, "No space left on device");
}

TEST_F(ResultsLogTest, AFifoThatNothingReadsFailsAtOnce) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  // Node's file system under WebAssembly makes a plain file instead.
  if (!std::filesystem::is_fifo(path_)) GTEST_SKIP() << "mkfifo made no FIFO here";
  // A plain open of a FIFO for writing blocks until a reader comes, which would hang here. The
  // expected text is the system's message for a non-blocking open with no reader, plus an
  // explanation.
  EXPECT_FALSE(log_.create(path_, error_));
  EXPECT_EQ(error_, "No such device or address (a FIFO that no program reads)");
  EXPECT_FALSE(log_.isOpen());
}

TEST_F(ResultsLogTest, AFifoWithAReaderGetsTheLines) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  if (!std::filesystem::is_fifo(path_)) GTEST_SKIP() << "mkfifo made no FIFO here";
  // The reader must be there before create, which refuses a FIFO without one. O_NONBLOCK lets this
  // open return although nothing writes yet.
  const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("one", error_)) << error_;
  // Zero-filled and longer than the 5 bytes expected, so the text is still terminated for the
  // string comparison.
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
  // Replacing the link with a new file would give the right bytes too; only this check tells the
  // two apart.
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(bytes(), "one\r\n");
}

// What a second game started in the same directory does: in a process of
// its own, it creates the log of the same name. Returns that process's
// status: 0 if it got the log, 1 if it was refused with the expected reason.
int createInAnotherProcess(const std::string& path) {
  // A process of its own matters because some kinds of file lock never conflict within one
  // process.
  const pid_t child = fork();
  if (child == 0) {
    ResultsLog second;
    std::string error;
    const bool created = second.create(path, error);
    // _exit ends the child here, without running the test framework's exit handlers or going on
    // into the remaining tests. Status 2 stands for a refusal with some other reason.
    _exit(created ? 0 : error == "it is in use by another game running in this directory" ? 1 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ResultsLogTest, ASecondGameIsRefusedAndTheFirstKeepsEveryLine) {
  if (!test_support::fileLocksHold(dir_.path())) GTEST_SKIP() << "no file locks here";
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("one", error_)) << error_;
  EXPECT_EQ(createInAnotherProcess(path_), 1);
  ASSERT_TRUE(log_.appendLine("two", error_)) << error_;
  // "one" is still there, so the refused attempt did not truncate the file before it found the
  // lock.
  EXPECT_EQ(bytes(), "one\r\ntwo\r\n");
  // Once the first has closed it, the next game creates it afresh.
  log_.close();
  EXPECT_EQ(createInAnotherProcess(path_), 0);
  EXPECT_EQ(bytes(), "");
}

TEST_F(ResultsLogTest, ALineGoesAtTheEndOfAFileThatSomeoneElseCutShort) {
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("one", error_)) << error_;
  // The log has written 5 bytes by now. A write at that remembered offset would leave 5 NUL bytes
  // in front of "two", so each line has to go to the file's present end.
  ASSERT_EQ(truncate(path_.c_str(), 0), 0);
  ASSERT_TRUE(log_.appendLine("two", error_)) << error_;
  EXPECT_EQ(bytes(), "two\r\n");  // no hole of NUL bytes where "one" was
}

// A tmpfs of one page, mounted over a scratch directory for the test.
class SmallFilesystem {
 public:
  // Must agree with size=4k in the mount options, since the expected number of lines is worked out
  // from it.
  static constexpr std::size_t kBytes = 4096;

  // A failed mount is no error here: mounted() stays false and whyNot() says why, so that the test
  // can skip.
  explicit SmallFilesystem(const std::filesystem::path& dir) : dir_(dir) {
    std::filesystem::create_directory(dir_);
#ifdef __linux__
    if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k,mode=0700") == 0) {
      mounted_ = true;
    } else {
      why_ = std::string("cannot mount a small tmpfs: ") + std::strerror(errno) +
             " (mounting needs root)";
    }
#else
    why_ = "no tmpfs to mount here (Linux only)";
#endif
  }
  ~SmallFilesystem() {
#ifdef __linux__
    // The fixture's log still has its file open at this point, and an ordinary unmount would fail
    // as busy. MNT_DETACH takes the mount off the directory at once.
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
#endif
  }
  // A copy would unmount the same directory a second time.
  SmallFilesystem(const SmallFilesystem&) = delete;
  SmallFilesystem& operator=(const SmallFilesystem&) = delete;

  bool mounted() const {
    return mounted_;
  }
  const std::string& whyNot() const {
    return why_;
  }

 private:
  std::filesystem::path dir_;
  bool mounted_ = false;
  std::string why_;
};

TEST_F(ResultsLogTest, AFullDiskKeepsWholeLinesOnly) {
  const SmallFilesystem small(dir_ / "small");
  if (!small.mounted()) GTEST_SKIP() << small.whyNot();
  const std::string path = (dir_ / "small" / "tennis.dat").string();
  ASSERT_TRUE(log_.create(path, error_)) << error_;
  // 33 bytes a line with CR LF: the page holds 124 of them and 4 bytes of the next.
  const std::string line(31, 'x');
  std::size_t written = 0;
  while (log_.appendLine(line, error_)) ++written;
  EXPECT_EQ(error_, "No space left on device");
  EXPECT_EQ(written, SmallFilesystem::kBytes / 33);
  std::string expected;
  for (std::size_t i = 0; i < written; ++i) expected += line + "\r\n";
  EXPECT_EQ(readFile(path), expected);
  // A later line is refused the same way, still whole or not at all.
  EXPECT_FALSE(log_.appendLine("short", error_));
  // With its CR LF this line needs 7 bytes and only 4 are free.
  EXPECT_EQ(readFile(path), expected);
}

TEST_F(ResultsLogTest, AppendingWithoutAFileFails) {
  EXPECT_FALSE(log_.appendLine("line", error_));
  EXPECT_FALSE(error_.empty());
}

}  // namespace
}  // namespace quorvalent
