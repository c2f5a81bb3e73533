/*
 * Checks, against real files in a scratch directory, that the screenshot name picked is the lowest
 * free number.
 */
#include "platform/sdl/screenshot_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quorvalent {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotName, TakesTheFirstNameNotTaken) {
  const fs::path dir = fs::temp_directory_path() / ("qt-shots-" + std::to_string(getpid()));
  // A process id can recur, so leftovers from an earlier run are cleared first.
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EQ(nextScreenshotPath(dir.string()), (dir / "quorvalent-0001.png").string());
  std::ofstream(dir / "quorvalent-0001.png") << "x";
  // Leaves 0002 as a gap below the highest number.
  std::ofstream(dir / "quorvalent-0003.png") << "x";
  EXPECT_EQ(nextScreenshotPath(dir.string()), (dir / "quorvalent-0002.png").string());
  std::ofstream(dir / "quorvalent-0002.png") << "x";
  // A dangling link holds its name too: writing through it would surprise.
  fs::create_symlink(dir / "nowhere", dir / "quorvalent-0004.png");
  // An existence check that follows links would call 0004 free.
  EXPECT_EQ(nextScreenshotPath(dir.string()), (dir / "quorvalent-0005.png").string());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvalent
