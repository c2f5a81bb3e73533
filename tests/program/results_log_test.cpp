/*
 * Runs ResultsLog against real files, FIFOs, links and full disks, and reads the outcome back from
 * outside the object. Each fixture test has a scratch directory of its own, so its listing can be
 * checked for files kept or left behind. Locks are tried between processes: a forked child plays
 * the second game or the other program and answers through its exit status or a pipe. Both ways of
 * starting a log are covered: emptying an old file, and setting its lines aside first. Where
 * FIFOs, file locks or mounts are lacking, the tests that need them skip.
 */
#include "program/results_log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

using test_support::readFile;
using test_support::writeFile;

// Member order matters: path_ is built from dir_, and log_ comes after both, so it is destroyed
// before the scratch directory. error_ is shared by the calls of a test, so a failure's text is
// checked before the next call can replace it.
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
  // These two bytes are not valid UTF-8; they must reach the file unconverted.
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
  // "file" is a plain file used as a folder, which gives ENOTDIR; the missing folder below gives
  // ENOENT. The two texts show that the reason comes from the failing call and is not a fixed
  // message.
  EXPECT_FALSE(log_.create((dir_ / "file" / "tennis.dat").string(), error_));
  EXPECT_EQ(error_, "Not a directory");
  EXPECT_FALSE(log_.isOpen());
  EXPECT_FALSE(log_.create((dir_ / "missing" / "tennis.dat").string(), error_));
  EXPECT_EQ(error_, "No such file or directory");
}

TEST_F(ResultsLogTest, AWriteThatCannotReachTheDiskFailsWithTheSystemsReason) {
  // /dev/full can be opened but refuses each write with ENOSPC, so create succeeds and the failure
  // shows up in appendLine.
  ASSERT_TRUE(log_.create("/dev/full", error_)) << error_;
  EXPECT_FALSE(log_.appendLine("line", error_));
  EXPECT_EQ(error_, "No space left on device");
}

TEST_F(ResultsLogTest, AFifoThatNothingReadsFailsAtOnce) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  // Node's file system under WebAssembly makes a plain file instead.
  if (!std::filesystem::is_fifo(path_)) GTEST_SKIP() << "mkfifo made no FIFO here";
  // An ordinary open of a FIFO for writing waits until a reader comes, which would hang the game.
  // The expected text is that of ENXIO, which a non-blocking open gives instead.
  EXPECT_FALSE(log_.create(path_, error_));
  EXPECT_EQ(error_, "No such device or address (a FIFO that no program reads)");
  EXPECT_FALSE(log_.isOpen());
}

TEST_F(ResultsLogTest, AFifoWithAReaderGetsTheLines) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  if (!std::filesystem::is_fifo(path_)) GTEST_SKIP() << "mkfifo made no FIFO here";
  // The reader must be there before create, or create is refused as in the test above. O_NONBLOCK
  // lets this open return although nothing writes yet.
  const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("one", error_)) << error_;
  char got[16] = {};
  // 5 bytes are "one" and CR LF. The zeros left in got end the string for the comparison below.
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
  // Had the log been replaced by a new file, path_ would now be a plain file and the target would
  // still hold "old".
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(bytes(), "one\r\n");
}

// What a second game started in the same directory does: in a process of
// its own, it creates the log of the same name. Returns that process's
// status: 0 if it got the log, 1 if it was refused with the expected reason.
int createInAnotherProcess(const std::string& path) {
  // The child opens the file for itself through a new ResultsLog. It leaves with _exit, so it
  // neither goes on into the parent's test nor runs the exit handlers it inherited.
  const pid_t child = fork();
  if (child == 0) {
    ResultsLog second;
    std::string error;
    const bool created = second.create(path, error);
    // Status 2 is a refusal for some other reason. The caller can also see -1, when the child did
    // not exit normally.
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
  // The refusal has to come before anything is emptied: "one" must still be there when the file is
  // read after the second append.
  EXPECT_EQ(createInAnotherProcess(path_), 1);
  ASSERT_TRUE(log_.appendLine("two", error_)) << error_;
  EXPECT_EQ(bytes(), "one\r\ntwo\r\n");
  // Once the first has closed it, the next game creates it afresh.
  log_.close();
  EXPECT_EQ(createInAnotherProcess(path_), 0);
  EXPECT_EQ(bytes(), "");
}

TEST_F(ResultsLogTest, ALineGoesAtTheEndOfAFileThatSomeoneElseCutShort) {
  ASSERT_TRUE(log_.create(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("one", error_)) << error_;
  // The log has written 5 bytes by now. A write at offset 5 of the emptied file would put five NUL
  // bytes before "two", so the line has to go to the file's current end.
  ASSERT_EQ(truncate(path_.c_str(), 0), 0);
  ASSERT_TRUE(log_.appendLine("two", error_)) << error_;
  EXPECT_EQ(bytes(), "two\r\n");  // no hole of NUL bytes where "one" was
}

// A tmpfs of one page, mounted over a scratch directory for the test.
class SmallFilesystem {
 public:
  // Must agree with size=4k in the mount options; the tests work out from it how many lines fit.
  static constexpr std::size_t kBytes = 4096;

  // A failed mount is remembered in why_ and not raised, so that the test can skip with the
  // reason.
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
    // MNT_DETACH unmounts even while a file there is open. That is needed because log_ belongs to
    // the fixture and outlives this object, which is local to the test. The mount must go before
    // the scratch directory is removed.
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
  // 4096 / 33 is 124 in whole numbers, and 124 lines take 4092 bytes.
  EXPECT_EQ(written, SmallFilesystem::kBytes / 33);
  std::string expected;
  for (std::size_t i = 0; i < written; ++i) expected += line + "\r\n";
  EXPECT_EQ(readFile(path), expected);
  // A later line is refused the same way, still whole or not at all.
  EXPECT_FALSE(log_.appendLine("short", error_));
  // "short" with CR LF needs 7 bytes and 4 are free, so part of it would fit; none of it may
  // remain.
  EXPECT_EQ(readFile(path), expected);
}

TEST_F(ResultsLogTest, AppendingWithoutAFileFails) {
  EXPECT_FALSE(log_.appendLine("line", error_));
  EXPECT_FALSE(error_.empty());
}

// --- another program's lock ---

// A program other than the game holding tennis.dat one way or the other,
// in a process of its own until the guard goes.
class LockHolder {
 public:
  // kRecord takes a lockf lock and kBsd a flock lock, kinds that need not see each other. kGame
  // takes whatever ResultsLog::create takes, and that call empties the file.
  enum Kind { kRecord, kBsd, kGame };
  // Two pipes keep the processes in step: ready brings the child's answer, and release_ keeps the
  // child alive until the destructor. The constructor returns only once the child has answered or
  // ended, so held() is settled from then on.
  LockHolder(const std::string& path, Kind kind) {
    int ready[2];
    if (pipe(ready) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      // With its own copy of the write end open, the child would never see release_ end, and the
      // destructor would wait for ever.
      close(release_[1]);
      close(ready[0]);
      bool held = false;
      ResultsLog game;
      std::string error;
      // fd is left open on purpose: closing it would drop the lock. The lock goes when the process
      // ends.
      const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
      // F_TLOCK fails at once where F_LOCK would wait. Length 0 locks from the start of the file
      // to its end, however far it grows.
      if (kind == kRecord) held = fd >= 0 && lockf(fd, F_TLOCK, 0) == 0;
      if (kind == kBsd) held = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
      if (kind == kGame) held = game.create(path, error);
      const char answer = held ? 'y' : 'n';
      [[maybe_unused]] auto w = write(ready[1], &answer, 1);
      char byte;
      // Nothing is ever written to release_; this read returns when the parent closes its end.
      [[maybe_unused]] auto r = read(release_[0], &byte, 1);
      _exit(0);
    }
    close(ready[1]);
    close(release_[0]);
    char answer = 0;
    // If the child died without answering, read returns 0 and held_ stays false.
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~LockHolder() {
    // Closing comes first, since it is what lets the child exit; waiting first would block for
    // ever. If the pipes could not be made, child_ is still -1 and there is nothing to wait for.
    close(release_[1]);
    if (child_ > 0) waitpid(child_, nullptr, 0);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  bool held() const { return held_; }

 private:
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool held_ = false;
};

TEST_F(ResultsLogTest, AFileLockedEitherWayIsLeftAlone) {
  if (!test_support::fileLocksHold(dir_.path())) GTEST_SKIP() << "no file locks here";
  const struct {
    LockHolder::Kind kind;
    const char* error;
  } cases[] = {
      {LockHolder::kRecord, "it is locked by another program"},
      {LockHolder::kBsd, "it is locked by another program"},
      {LockHolder::kGame, "it is in use by another game running in this directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    writeFile(path_, "theirs\r\n");
    // Lives for one turn of the loop, so its lock is gone before the next case writes the file.
    const LockHolder holder(path_, c.kind);
    ASSERT_TRUE(holder.held());
    // The locks are advisory, so this process can still write the file while the other holds it.
    if (c.kind == LockHolder::kGame) writeFile(path_, "theirs\r\n");  // the game emptied it
    for (const bool keep : {false, true}) {
      EXPECT_FALSE(keep ? log_.createKeepingLastRun(path_, error_) : log_.create(path_, error_));
      EXPECT_EQ(error_, c.error);
      EXPECT_EQ(bytes(), "theirs\r\n");
    }
    // Just tennis.dat: a refused start must not leave a kept copy behind either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
  }
}

// --- keeping the last run ---

// 20 December 2026, 15:56:42 local time: when the last run wrote its last line.
std::time_t lastLineTime() {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 20;
  when.tm_hour = 15;
  when.tm_min = 56;
  when.tm_sec = 42;
  // Lets mktime find out whether summer time applies, so the local clock reads 15:56:42 in
  // whatever zone the test runs.
  when.tm_isdst = -1;
  return std::mktime(&when);
}

// False where the file system does not keep the time given (Node's, under
// the WebAssembly build, reads it back as another).
[[nodiscard]] bool setLastLine(const std::filesystem::path& file) {
  // The first entry is the access time, the second the modification time, which the kept file's
  // name is made from.
  const struct timespec times[2] = {{lastLineTime(), 0}, {lastLineTime(), 0}};
  struct stat status {};
  return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0 && stat(file.c_str(), &status) == 0 &&
         status.st_mtime == lastLineTime();
}

// Every file in dir but tennis.dat, by name, with its bytes.
std::map<std::string, std::string> othersIn(const std::filesystem::path& dir,
                                            const std::string& except = "tennis.dat") {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    // Anything but a regular file is listed with no bytes; reading a FIFO here could block.
    if (name != except) files[name] = entry.is_regular_file() ? readFile(entry.path()) : "";
  }
  return files;
}

// The name that lastLineTime() leads to. Both are in local time and must be changed together.
constexpr const char* kKept = "tennis-2026-12-20-155642.dat";

TEST(KeptRunPath, NamesTheLastLinesTimeAndCountsOnInTheSameSecond) {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 20;
  when.tm_hour = 15;
  when.tm_min = 56;
  when.tm_sec = 42;
  // The first try has no number; later ones add it after the time, before the extension.
  EXPECT_EQ(keptRunPath("tennis.dat", when, 1), "tennis-2026-12-20-155642.dat");
  EXPECT_EQ(keptRunPath("dir/tennis.dat", when, 3), "dir/tennis-2026-12-20-155642-3.dat");
  // A dot in a folder's name is no extension; a leading dot neither.
  EXPECT_EQ(keptRunPath("runs.d/tennis", when, 1), "runs.d/tennis-2026-12-20-155642");
  EXPECT_EQ(keptRunPath(".tennis", when, 2), ".tennis-2026-12-20-155642-2");
}

TEST_F(ResultsLogTest, TheLastRunIsKeptBesideTheNewLog) {
  writeFile(path_, "first\r\n");
  if (!setLastLine(path_)) GTEST_SKIP() << "file times are not kept here";
  ASSERT_TRUE(log_.createKeepingLastRun(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("second", error_)) << error_;
  log_.close();
  EXPECT_EQ(bytes(), "second\r\n");
  EXPECT_EQ(othersIn(dir_.path()), (std::map<std::string, std::string>{{kKept, "first\r\n"}}));

  // A run that logged nothing leaves nothing to keep; no log at all neither.
  writeFile(path_, "");
  ASSERT_TRUE(log_.createKeepingLastRun(path_, error_)) << error_;
  log_.close();
  std::filesystem::remove(path_);
  ASSERT_TRUE(log_.createKeepingLastRun(path_, error_)) << error_;
  log_.close();
  EXPECT_EQ(bytes(), "");
  // Still the one file from the first part: neither the empty log nor the absent one added
  // another.
  EXPECT_EQ(othersIn(dir_.path()).size(), 1u);
}

TEST_F(ResultsLogTest, ANameTakenInTheSameSecondIsLeftAndTheNextIsUsed) {
  writeFile(dir_ / kKept, "older\r\n");
  writeFile(dir_ / "tennis-2026-12-20-155642-2.dat", "old\r\n");
  writeFile(path_, "last\r\n");
  if (!setLastLine(path_)) GTEST_SKIP() << "file times are not kept here";
  ASSERT_TRUE(log_.createKeepingLastRun(path_, error_)) << error_;
  // The first two names are taken, so the lines go to the third and both older files keep their
  // bytes.
  EXPECT_EQ(othersIn(dir_.path()),
            (std::map<std::string, std::string>{{kKept, "older\r\n"},
                                                {"tennis-2026-12-20-155642-2.dat", "old\r\n"},
                                                {"tennis-2026-12-20-155642-3.dat", "last\r\n"}}));
}

TEST_F(ResultsLogTest, ALinkedLogIsCopiedAndTheLinkStays) {
  const test_support::ScratchDir elsewhere("elsewhere");
  const std::filesystem::path target = elsewhere / "results.dat";
  writeFile(target, "linked\r\n");
  // The time is set on the target, not the link: the kept name must tell when the lines were
  // written, not when the link was made.
  if (!setLastLine(target)) GTEST_SKIP() << "file times are not kept here";
  std::filesystem::create_symlink(target, path_);
  ASSERT_TRUE(log_.createKeepingLastRun(path_, error_)) << error_;
  ASSERT_TRUE(log_.appendLine("new", error_)) << error_;
  log_.close();
  EXPECT_TRUE(std::filesystem::is_symlink(path_));
  EXPECT_EQ(readFile(target), "new\r\n");
  // The copy lies beside the link, under the link's name, and not in the target's directory.
  EXPECT_EQ(othersIn(dir_.path()), (std::map<std::string, std::string>{{kKept, "linked\r\n"}}));
}

TEST_F(ResultsLogTest, AFifoIsNotKept) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  if (!std::filesystem::is_fifo(path_)) GTEST_SKIP() << "mkfifo made no FIFO here";
  EXPECT_FALSE(log_.createKeepingLastRun(path_, error_));
  EXPECT_EQ(error_, "No such device or address (a FIFO that no program reads)");
  const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(log_.createKeepingLastRun(path_, error_)) << error_;
  close(reader);
  // With a reader present the FIFO is opened as it is, neither renamed nor copied.
  EXPECT_TRUE(std::filesystem::is_fifo(path_));
  EXPECT_TRUE(othersIn(dir_.path()).empty());
}

TEST_F(ResultsLogTest, OnAFullDiskAPlainLogIsKeptAndALinkedOneIsLeftWhole) {
  const SmallFilesystem small(dir_ / "small");
  if (!small.mounted()) GTEST_SKIP() << small.whyNot();
  const std::filesystem::path dir = dir_ / "small";
  const std::string path = (dir / "tennis.dat").string();
  writeFile(path, std::string(SmallFilesystem::kBytes, 'x'));  // the disk is full
  // An assertion and not a skip: a mounted tmpfs does keep file times.
  ASSERT_TRUE(setLastLine(path));
  // A rename needs no room.
  ASSERT_TRUE(log_.createKeepingLastRun(path, error_)) << error_;
  log_.close();
  EXPECT_EQ(readFile(path), "");
  EXPECT_EQ(othersIn(dir)[kKept].size(), SmallFilesystem::kBytes);

  // A copy does: it fails, and the only copy of the lines is not emptied.
  const test_support::ScratchDir elsewhere("elsewhere");
  const std::filesystem::path target = elsewhere / "results.dat";
  writeFile(target, "linked\r\n");
  // The kept file still fills the page, so a copy of even 8 bytes has no room. The target lies on
  // another file system, which is not full.
  std::filesystem::remove(path);
  std::filesystem::create_symlink(target, path);
  EXPECT_FALSE(log_.createKeepingLastRun(path, error_));
  EXPECT_EQ(
      error_,
      "its last run's lines cannot be kept (No space left on device), so it is left as it was");
  EXPECT_FALSE(log_.isOpen());
  EXPECT_EQ(readFile(target), "linked\r\n");
  EXPECT_EQ(othersIn(dir).size(), 1u);  // no copy left half-made
}

// Two starts at once, each slowed between finding the last run and moving
// it: one game runs, the other says the log is in use, and the last run's
// lines are in exactly one kept file, never emptied.
TEST_F(ResultsLogTest, TwoStartsAtOnceRunOneGameAndKeepTheLastRunOnce) {
  if (!test_support::fileLocksHold(dir_.path())) GTEST_SKIP() << "no file locks here";
  constexpr int kRuns = 200;
  for (int run = 0; run < kRuns; ++run) {
    writeFile(path_, "earlier\r\n");
    int results[2];
    int release[2];
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(release), 0);
    pid_t starts[2];
    for (int i = 0; i < 2; ++i) {
      starts[i] = fork();
      if (starts[i] == 0) {
        close(release[1]);
        ResultsLog log;
        // Staggers the two starts: in run 0 they wait 0 and 500 microseconds, in run 1 500 and
        // 1000, in run 2 1000 and 0. So either may be ahead, by varying gaps.
        log.beforeKeeping = [run, i] {
          std::this_thread::sleep_for(std::chrono::microseconds(500 * ((run + i) % 3)));
        };
        std::string error;
        const bool game = log.createKeepingLastRun((dir_ / "tennis.dat").string(), error);
        const char answer = game ? 'g'
                            : error == "it is in use by another game running in this directory"
                                ? 'u'
                                : 'x';
        [[maybe_unused]] auto w = write(results[1], &answer, 1);
        // The game runs on until both have answered.
        char byte;
        // If the winner left earlier, its lock would go with it, and a late second start could
        // rightly get the log too, giving "gg".
        [[maybe_unused]] auto r = read(release[0], &byte, 1);
        _exit(0);
      }
    }
    close(results[1]);
    close(release[0]);
    std::string answers;
    char answer;
    while (answers.size() < 2 && read(results[0], &answer, 1) == 1) answers += answer;
    close(results[0]);
    // Ends the read that both children wait in, so it must come before waitpid.
    close(release[1]);
    for (const pid_t start : starts) waitpid(start, nullptr, 0);
    // The answers arrive in either order; sorted, one game and one refusal always read "gu", and
    // an "x" shows any other failure.
    std::sort(answers.begin(), answers.end());
    ASSERT_EQ(answers, "gu") << "run " << run;
    const auto kept = othersIn(dir_.path());
    ASSERT_EQ(kept.size(), 1u) << "run " << run;
    ASSERT_EQ(kept.begin()->second, "earlier\r\n") << "run " << run;
    ASSERT_EQ(bytes(), "") << "run " << run;
    // Each run must start with no kept file, or the count of one would fail in the next.
    std::filesystem::remove(dir_ / kept.begin()->first);
  }
}

}  // namespace
}  // namespace quorvalent
