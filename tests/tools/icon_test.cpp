#include "tools/icons/icon.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace quorvalent {
namespace {

class IconTest : public testing::TestWithParam<int> {};

TEST_P(IconTest, StaysInItsSquareWithSeeThroughCorners) {
  const int size = GetParam();
  FrameBuffer fb;
  drawIcon(fb, size);
  for (int y = 0; y < kScreenHeight; y += y < size + 2 ? 1 : 37) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (x >= size || y >= size) {
        ASSERT_EQ(fb.pixel(x, y), 0) << x << "," << y;
      }
    }
  }
  for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
    EXPECT_EQ(fb.pixel(x, y), kIconTransparent) << x << "," << y;
  }
}

TEST_P(IconTest, ShowsCourtNetRacketsAndBall) {
  const int size = GetParam();
  FrameBuffer fb;
  drawIcon(fb, size);
  // Down the column through the ball and player 1's racket: court, net,
  // court, ball, court, racket, each a run of its own.
  int ballColumn = -1;
  for (int x = 0; x < size && ballColumn < 0; ++x) {
    for (int y = size / 2 + size / 16 + 1; y < size; ++y) {
      if (fb.pixel(x, y) == kWhite) ballColumn = x;
    }
  }
  ASSERT_GE(ballColumn, 0) << "no ball below the net";
  std::string runs;
  for (int y = 0; y < size; ++y) {
    const int c = fb.pixel(ballColumn, y);
    const char code = c == kGreen ? 'g' : c == kWhite ? 'w' : c == kLightCyan ? 'r' : '.';
    if (runs.empty() || runs.back() != code) runs += code;
  }
  // The net's checks leave black between their white on the larger icons;
  // on the smallest, the racket sits on the court's edge.
  const std::string net = size >= 128 ? "[w.]*w[w.]*" : "w";
  EXPECT_TRUE(std::regex_match(runs, std::regex("\\.g" + net + "gwgrg?\\.")))
      << "size " << size << ": " << runs;

  std::set<int> colours;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) colours.insert(fb.pixel(x, y));
  }
  EXPECT_EQ(colours, (std::set<int>{0, kGreen, kIconTransparent, kLightCyan, kWhite}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, IconTest, testing::ValuesIn(kIconSizes),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "px";
                         });

}  // namespace
}  // namespace quorvalent
