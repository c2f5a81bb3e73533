/*
 * Checks that the next screenshot path takes the lowest free number from 0001, by filling a
 * scratch directory step by step and asking again.
 */
#include "platform/os/screenshot_name.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

namespace fs = std::filesystem;
using test_support::writeFile;

TEST(ScreenshotName, TakesTheFirstNameNotTaken) {
  const test_support::ScratchDir dir("shots");
  EXPECT_EQ(nextScreenshotPath(dir.path().string()), (dir / "quorvalent-0001.png").string());
  writeFile(dir / "quorvalent-0001.png", "x");
  // With 1 and 3 taken the answer is 2: a gap is filled before the numbering goes on.
  writeFile(dir / "quorvalent-0003.png", "x");
  EXPECT_EQ(nextScreenshotPath(dir.path().string()), (dir / "quorvalent-0002.png").string());
  writeFile(dir / "quorvalent-0002.png", "x");
  // A dangling link holds its name too: writing through it would surprise.
  fs::create_symlink(dir / "nowhere", dir / "quorvalent-0004.png");
  EXPECT_EQ(nextScreenshotPath(dir.path().string()), (dir / "quorvalent-0005.png").string());
}

}  // namespace
}  // namespace quorvalent
