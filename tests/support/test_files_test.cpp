/*
 * Tests the file helpers on the real file system, each case in a scratch directory of its own.
 */
#include "tests/support/test_files.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace quorvalent::test_support {
namespace {

namespace fs = std::filesystem;

TEST(ScratchDir, IsFreshForEachGuardAndGoesWithAllItHolds) {
  fs::path kept;
  {
    // Both guards live at once under one label, so the names must differ by more than the label.
    ScratchDir a("same");
    ScratchDir b("same");
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(fs::is_empty(a.path()));
    fs::create_directories(a / "sub");
    writeFile(a / "sub" / "file", "bytes");
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(WorkingDirectory, GoesBackAlsoWhenTheTestThrows) {
  const fs::path before = fs::current_path();
  ScratchDir scratch("cwd");
  try {
    // Unwinding destroys this guard before the handler runs, and scratch outlives it, so the
    // directory is left before it is removed.
    WorkingDirectory in(scratch.path());
    EXPECT_TRUE(fs::equivalent(fs::current_path(), scratch.path()));
    throw std::runtime_error("half-way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(fs::current_path(), before);
}

TEST(Files, KeepEveryByte) {
  ScratchDir scratch("bytes");
  // The explicit length keeps the NUL and the byte after it.
  const std::string bytes("a\r\n\0\xFF", 5);
  writeFile(scratch / "f", bytes);
  EXPECT_EQ(readFile(scratch / "f"), bytes);
}

// A missing file must not pass for an empty one.
TEST(Files, AFileThatCannotBeReadFailsTheTest) {
  ScratchDir scratch("missing");
  EXPECT_NONFATAL_FAILURE(readFile(scratch / "none"), "cannot read");
  // The parent directory does not exist, and opening a file for writing does not create it.
  EXPECT_NONFATAL_FAILURE(writeFile(scratch / "no" / "dir", "x"), "cannot write");
}

}  // namespace
}  // namespace quorvalent::test_support
