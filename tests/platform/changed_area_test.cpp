// What the window is sent: the tiles where a new picture differs from the
// one shown, joined into rectangles.
#include "platform/base/changed_area.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/framebuffer.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"

namespace quorvalent {
namespace {

constexpr int kTile = ChangedArea::kTile;

// Tiles (column, band) where two pictures differ.
std::vector<bool> differingTiles(const FrameBuffer& a, const FrameBuffer& b) {
  // Value-initialised to false. The flat index is band times tiles per row plus column, the same
  // numbering that coveredTiles() uses, so the test can compare the two vectors entry by entry.
  std::vector<bool> tiles((kScreenWidth / kTile) * (kScreenHeight / kTile));
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // One differing pixel marks its whole tile, because a tile is the smallest unit that is
      // sent.
      if (a.pixel(x, y) != b.pixel(x, y))
        tiles[(y / kTile) * (kScreenWidth / kTile) + x / kTile] = true;
    }
  }
  return tiles;
}

// Tiles the rectangles cover, and how many times each.
std::vector<int> coveredTiles(const std::vector<PixelRect>& rects) {
  std::vector<int> tiles((kScreenWidth / kTile) * (kScreenHeight / kTile));
  for (const PixelRect& r : rects) {
    // The steps below go from tile to tile, so each rectangle has to start on a tile corner and
    // span whole tiles for its tiles to be counted correctly.
    EXPECT_EQ(r.x % kTile, 0);
    EXPECT_EQ(r.y % kTile, 0);
    EXPECT_EQ(r.w % kTile, 0);
    EXPECT_EQ(r.h % kTile, 0);
    EXPECT_GT(r.w, 0);
    EXPECT_GT(r.h, 0);
    EXPECT_LE(r.x + r.w, kScreenWidth);
    EXPECT_LE(r.y + r.h, kScreenHeight);
    // Each rectangle adds one to each tile it covers, so a count of 2 means that two rectangles
    // overlap.
    for (int y = r.y; y < r.y + r.h; y += kTile) {
      for (int x = r.x; x < r.x + r.w; x += kTile)
        ++tiles[(y / kTile) * (kScreenWidth / kTile) + x / kTile];
    }
  }
  return tiles;
}

// Draws through the platform the game uses, on the headless backend.
struct Screen {
  // Declared before the platform, which is constructed from it; members are built in declaration
  // order and destroyed in reverse.
  HeadlessBackend backend;
  Platform platform{backend};
  Screen() {
    platform.InitGraph();
    // Something on the screen already, so drawing may also change nothing.
    platform.SetFillStyle(kSolidFill, 2);
    platform.Bar(100, 100, 539, 379);
  }
};

struct DrawCase {
  const char* name;
  std::function<void(Platform&, HeadlessBackend&)> draw;
  // An exact number is given only where the shape of the change settles it; lines, curves and
  // clipped text use -1.
  int rects;  // how many rectangles the change makes; -1: any number
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.name;
}

class ChangedAreaTest : public ::testing::TestWithParam<DrawCase> {};

// The first take() makes the starting picture the baseline, so the second reports only what the
// case drew. The expected tiles come from a plain pixel comparison that shares no code with
// ChangedArea.
TEST_P(ChangedAreaTest, CoversExactlyTheTilesThatChangedEachOnce) {
  Screen screen;
  ChangedArea area;
  ASSERT_EQ(area.take(screen.platform.frameBuffer()).size(), 1u);  // all of it, the first time
  // A copy, because the next step draws on the platform's own picture.
  const FrameBuffer before = screen.platform.frameBuffer();
  GetParam().draw(screen.platform, screen.backend);
  const FrameBuffer& after = screen.platform.frameBuffer();

  const std::vector<PixelRect> rects = area.take(after);
  const std::vector<bool> differing = differingTiles(before, after);
  const std::vector<int> covered = coveredTiles(rects);
  for (std::size_t i = 0; i < differing.size(); ++i) {
    // Equality catches all three mistakes: a changed tile left out (0 for 1), an unchanged tile
    // sent (1 for 0) and a tile sent twice (2 for 1).
    ASSERT_EQ(covered[i], differing[i] ? 1 : 0)
        << "tile " << i % (kScreenWidth / kTile) << ", " << i / (kScreenWidth / kTile);
  }
  if (GetParam().rects >= 0) {
    EXPECT_EQ(static_cast<int>(rects.size()), GetParam().rects);
  }
  // Taken: the same picture again changes nothing.
  EXPECT_TRUE(area.take(after).empty());
}

const DrawCase kDrawCases[] = {
    {"BarInsideOneTile",
     [](Platform& p, HeadlessBackend&) {
       p.SetFillStyle(kSolidFill, 4);
       p.Bar(20, 20, 25, 25);
     },
     1},
    {"BarAcrossTilesIsOneRectangle",
     [](Platform& p, HeadlessBackend&) {
       p.SetFillStyle(kSolidFill, 4);
       p.Bar(10, 10, 60, 60);
     },
     1},
    {"BarClippedAtTheCorner",
     [](Platform& p, HeadlessBackend&) {
       p.SetFillStyle(kSolidFill, 4);
       // Clipping leaves x 630..639 and y 470..479.
       p.Bar(630, 470, 700, 900);
     },
     1},
    {"BarOffTheScreen",
     [](Platform& p, HeadlessBackend&) {
       p.SetFillStyle(kSolidFill, 4);
       // The bar starts at x = 700, past the last column 639, so no pixel changes.
       p.Bar(700, 10, 800, 20);
     },
     0},
    {"BarThatChangesNothing",
     [](Platform& p, HeadlessBackend&) {
       // Rows 0..50 lie above the bar that Screen draws from y = 100, so they are still colour 0.
       p.SetFillStyle(kSolidFill, 0);
       p.Bar(0, 0, 639, 50);  // black on black, like the margins every frame
     },
     0},
    {"DiagonalLine",
     [](Platform& p, HeadlessBackend&) {
       p.SetColor(15);
       p.Line(0, 0, 639, 479);
     },
     -1},
    {"EllipseOutline",
     [](Platform& p, HeadlessBackend&) {
       p.SetColor(14);
       p.Ellipse(320, 240, 0, 360, 50, 30);
     },
     -1},
    {"FilledBall",
     [](Platform& p, HeadlessBackend&) {
       p.SetFillStyle(kSolidFill, 15);
       p.SetColor(15);
       p.FillEllipse(8, 8, 4, 4);
     },
     1},
    {"TextClippedAtTheRightEdge",
     [](Platform& p, HeadlessBackend&) {
       p.SetColor(15);
       // Ten characters of 8 pixels would end at x = 679, so only the first five fit on the
       // screen.
       p.OutTextXY(600, 30, "Quorvalent");
     },
     -1},
    {"ClearViewPort", [](Platform& p, HeadlessBackend&) { p.ClearViewPort(); }, 1},
    {"ConsoleTextEchoed",
     [](Platform& p, HeadlessBackend& keys) {
       keys.scheduleText(0, "Ann\r");
       // Column 3, row 2 in cells of 8 by 16 counted from 1, so the three letters cover x 16..39
       // and y 16..31.
       p.setTextCursor(3, 2);
       p.readLine(7);
     },
     1},
    {"TwoChangesFarApart",
     [](Platform& p, HeadlessBackend&) {
       p.SetFillStyle(kSolidFill, 4);
       p.Bar(0, 0, 5, 5);
       p.Bar(600, 440, 610, 450);
     },
     2},
    {"TwoChangesOnTheSameRows",
     [](Platform& p, HeadlessBackend&) {
       p.SetFillStyle(kSolidFill, 4);
       p.Bar(0, 200, 5, 205);
       // Both bars lie in the same bands, but unchanged tiles separate them. One joined rectangle
       // would cover those tiles and fail the test.
       p.Bar(600, 200, 610, 205);
     },
     2},
};

INSTANTIATE_TEST_SUITE_P(Draw, ChangedAreaTest, ::testing::ValuesIn(kDrawCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChangedArea, ForgetSendsTheWholeScreenAgain) {
  Screen screen;
  ChangedArea area;
  // Uses up the first take(), which returns the whole screen anyway; only after it can the effect
  // of forget() be seen.
  area.take(screen.platform.frameBuffer());
  EXPECT_TRUE(area.take(screen.platform.frameBuffer()).empty());
  area.forget();
  const std::vector<PixelRect> rects = area.take(screen.platform.frameBuffer());
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (PixelRect{0, 0, kScreenWidth, kScreenHeight}));
}

}  // namespace
}  // namespace quorvalent
