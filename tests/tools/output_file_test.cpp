/*
 * Checks OutputFile against real files: a write cut short, opens that fail, and a long output that
 * ends with a close. Each test works in its own scratch directory and reads the file back, so the
 * bytes on disk count as well as what the stream reports.
 */
#include "tools/replay/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "tests/support/test_files.h"

namespace quorvalent::replay {
namespace {

using namespace test_support;

// The file may not grow past `bytes` until the guard goes.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error instead.
  // Only the soft limit is lowered, so the destructor may raise it again. The limit covers the
  // whole process, not one file.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // The limit goes first, so that no write can meet it once the signal has its old effect back.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
};

// As the recorder writes its script: a line at a time, each flushed.
TEST(OutputFile, AFailedWriteLeavesTheWholeLinesBeforeIt) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "WebAssembly has no file size limit to fail a write with";
#endif
  ScratchDir scratch("whole-lines");
  const std::string path = (scratch / "out.keys").string();
  OutputFile out(OutputFile::Pieces::kWholeFlushes);
  ASSERT_TRUE(out.open(path, O_CREAT | O_EXCL));
  {
    // The first two lines take 8 + 10 = 18 bytes; the third needs 16 more, and only 7 fit.
    const FileSizeLimit limit(25);
    out << "0 Space\n" << std::flush;
    out << "100 Space\n" << std::flush;
    EXPECT_TRUE(out);
    out << "200 \"Ann\" Enter\n" << std::flush;  // over the limit half-way
    EXPECT_FALSE(out);
    out << "300 Ctrl+Q\n" << std::flush;
  }
  // The limit is lifted by now, yet close still reports the failure, and neither the half line nor
  // the last one may reach the file.
  EXPECT_FALSE(out.close());
  EXPECT_EQ(out.reason(), "File too large");
  EXPECT_EQ(readFile(path), "0 Space\n100 Space\n");
}

TEST(OutputFile, SaysWhyItCannotBeOpened) {
  ScratchDir scratch("open");
  OutputFile out;
  EXPECT_FALSE(out.open((scratch / "no" / "such").string(), O_CREAT));
  EXPECT_EQ(out.reason(), "No such file or directory");
  EXPECT_FALSE(out);
  writeFile(scratch / "taken", "mine");
  OutputFile again;
  EXPECT_FALSE(again.open((scratch / "taken").string(), O_CREAT | O_EXCL));
  EXPECT_EQ(again.reason(), "File exists");
  EXPECT_EQ(readFile(scratch / "taken"), "mine");
}

TEST(OutputFile, WritesEverythingOnClose) {
  ScratchDir scratch("close");
  const std::string path = (scratch / "trace").string();
  const std::string line(1000, 'x');
  {
    OutputFile out;
    ASSERT_TRUE(out.open(path, O_CREAT | O_TRUNC));
    for (int i = 0; i < 200; ++i) out << line << '\n';
    EXPECT_TRUE(out.close());
  }
  EXPECT_EQ(readFile(path).size(), 200u * 1001u);
}

}  // namespace
}  // namespace quorvalent::replay
