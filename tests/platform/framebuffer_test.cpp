/*
 * Draws on a fresh frame buffer and reads the pixels back, to check bars, patterns, lines,
 * ellipses, arcs and text against shapes worked out apart from the drawing code. Bars use the fill
 * style, lines, arcs and graphics text the current colour, and filled ellipses and outlined bars
 * both, so these are set before the drawing call. Console cells and single pixels get their
 * colours as arguments. Helpers collect the pixels of one colour or compare the whole screen with
 * one rectangle, so strays outside a shape show too. The text tests load two fonts first and
 * compare the drawing with the glyphs bit by bit.
 */
#include "platform/base/framebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/fonts/psf.h"

namespace quorvalent {
namespace {

// Both corners belong to the rectangle, so one with x1 greater than x2 contains no pixel. The
// off-screen bar case uses that to say that nothing is drawn.
struct Rect {
  int x1, y1, x2, y2;  // inclusive
  bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

using PixelSet = std::set<std::pair<int, int>>;

// A set makes it cheap to ask whether a mirrored or neighbouring pixel is drawn, and lets two
// drawings be compared whole.
PixelSet pixelsOf(const FrameBuffer& fb, int color) {
  PixelSet set;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (fb.pixel(x, y) == color) set.emplace(x, y);
    }
  }
  return set;
}

// Relies on data() holding one element a pixel with no gap between rows.
std::size_t countOf(const FrameBuffer& fb, int color) {
  return static_cast<std::size_t>(
      std::count(fb.data(), fb.data() + kScreenWidth * kScreenHeight, color));
}

// Every pixel of the screen: fill inside the rectangle, background outside.
void expectOnlyRect(const FrameBuffer& fb, const Rect& r, int fill) {
  int wrong = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      int want = r.contains(x, y) ? fill : 0;
      // The count goes up only on a mismatch, and only the first five are reported, so a badly
      // wrong drawing does not flood the output; the total is still checked at the end.
      if (fb.pixel(x, y) != want && ++wrong <= 5) {
        ADD_FAILURE() << "pixel " << x << "," << y << " is " << int(fb.pixel(x, y)) << ", want "
                      << want;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

struct BarCase {
  const char* name;
  int x1, y1, x2, y2;
  Rect filled;  // x1 > x2 for nothing
};

class BarTest : public testing::TestWithParam<BarCase> {};

TEST_P(BarTest, FillsTheSortedClippedRectangle) {
  const BarCase& c = GetParam();
  FrameBuffer fb;
  fb.setFillStyle(kSolidFill, 4);
  fb.bar(c.x1, c.y1, c.x2, c.y2);
  expectOnlyRect(fb, c.filled, 4);
}

// Corners may come in either order and are sorted as signed numbers before clipping. So 3,4 to
// -3,-4 becomes -3..3 by -4..4 and then 0..3 by 0..4. Coordinate 640 is one past the last column
// and is cut to 639.
INSTANTIATE_TEST_SUITE_P(
    Cases, BarTest,
    testing::Values(BarCase{"RightMarginReversed", 640, 2, 581, 478, {581, 2, 639, 478}},
                    BarCase{"FullWidthBottomToTop", 0, 20, 640, 10, {0, 10, 639, 20}},
                    BarCase{"OnePixel", 5, 7, 5, 7, {5, 7, 5, 7}},
                    BarCase{"WholeScreenAndBeyond", -100, -100, 900, 900, {0, 0, 639, 479}},
                    BarCase{"NegativeCornersSortedSigned", 3, 4, -3, -4, {0, 0, 3, 4}},
                    BarCase{"OffScreen", 640, 0, 700, 479, {1, 0, 0, -1}}),
    [](const auto& info) { return std::string(info.param.name); });

// The leftmost pixel of each group of eight is the highest bit: 0xCC is 11001100 and 0x33 is
// 00110011, so interleaved rows fill each other's gaps.
struct PatternCase {
  const char* name;
  int pattern;
  uint8_t even_row, odd_row;  // set bits are drawn in the fill colour
};

class PatternTest : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternTest, BitsAlignedToScreenCoordinates) {
  const PatternCase& c = GetParam();
  FrameBuffer fb;
  fb.setFillStyle(kSolidFill, 14);
  fb.bar(0, 0, 639, 479);  // the clear bits must be painted, not left
  fb.setFillStyle(c.pattern, 11);
  const Rect r{3, 5, 130, 77};  // deliberately not on a multiple of 8
  fb.bar(r.x1, r.y1, r.x2, r.y2);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      uint8_t bits = (y % 2 == 0) ? c.even_row : c.odd_row;
      // The bit is chosen by the screen column, not by the distance from the bar's corner. At 4,5
      // the odd row 0x33 has bit 0x08 clear, so 0 is wanted; a pattern begun at the corner 3,5
      // would give 11 there.
      int want = !r.contains(x, y) ? 14 : (bits & (0x80 >> (x % 8))) ? 11 : 0;
      ASSERT_EQ(fb.pixel(x, y), want) << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, PatternTest,
                         testing::Values(PatternCase{"Empty", kEmptyFill, 0x00, 0x00},
                                         PatternCase{"Solid", kSolidFill, 0xFF, 0xFF},
                                         PatternCase{"Interleave", kInterleaveFill, 0xCC, 0x33}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameBufferTest, ThePaletteIsPackedForEitherByteOrder) {
  // Red (0xAA0000) and yellow (0xFFFF55) as a window's 0xAARRGGBB and as a
  // canvas's bytes R, G, B, A read as one little-endian word.
  EXPECT_EQ(packPalette(16, 8, 0)[kRed], 0xFFAA0000u);
  // The arguments are the bit positions of red, green and blue. Yellow's blue part, 0x55, lies in
  // the low byte for 16, 8, 0 and in bits 16 to 23 for 0, 8, 16.
  EXPECT_EQ(packPalette(16, 8, 0)[kYellow], 0xFFFFFF55u);
  EXPECT_EQ(packPalette(0, 8, 16)[kRed], 0xFF0000AAu);
  EXPECT_EQ(packPalette(0, 8, 16)[kYellow], 0xFF55FFFFu);
  // Black has no colour bits, so what is left is the alpha byte: every entry must be opaque.
  EXPECT_EQ(packPalette(0, 8, 16)[kBlack], 0xFF000000u);
}

TEST(FrameBufferTest, ClearKeepsTheFill) {
  FrameBuffer fb;
  fb.setFillStyle(kInterleaveFill, 11);
  fb.setColor(9);
  fb.bar(0, 0, 639, 479);
  fb.clear();
  EXPECT_EQ(countOf(fb, 0), size_t{kScreenWidth * kScreenHeight});
  EXPECT_EQ(fb.fillPattern(), kInterleaveFill);
  EXPECT_EQ(fb.fillColor(), 11);
  EXPECT_EQ(fb.color(), 9);
  // No fill style is set again before this bar. Row 0 uses 0xCC, so column 0 takes colour 11 and
  // column 2 is painted 0.
  fb.bar(0, 0, 7, 0);
  EXPECT_EQ(fb.pixel(0, 0), 11);
  EXPECT_EQ(fb.pixel(2, 0), 0);
}

TEST(FrameBufferTest, ResetRestoresTheStartingState) {
  FrameBuffer fb;
  fb.setColor(3);
  fb.setFillStyle(kInterleaveFill, 6);
  fb.bar(0, 0, 10, 10);
  // Unlike clear, reset also puts back the colour and the fill: white, 15, and a solid pattern.
  fb.reset();
  EXPECT_EQ(fb.color(), 15);
  EXPECT_EQ(fb.fillPattern(), kSolidFill);
  EXPECT_EQ(fb.fillColor(), 15);
  EXPECT_EQ(countOf(fb, 0), size_t{kScreenWidth * kScreenHeight});
}

TEST(FrameBufferTest, GenerationChangesWithEveryDrawing) {
  FrameBuffer fb;
  // Lambdas that capture nothing convert to plain function pointers, so the list can hold every
  // operation in one type. A new drawing method belongs here too.
  std::vector<void (*)(FrameBuffer&)> operations = {
      [](FrameBuffer& f) { f.bar(1, 1, 2, 2); },
      [](FrameBuffer& f) { f.bar3d(1, 1, 2, 2, 0, true); },
      [](FrameBuffer& f) { f.line(1, 1, 2, 2); },
      [](FrameBuffer& f) { f.ellipse(9, 9, 0, 90, 3, 3); },
      [](FrameBuffer& f) { f.fillEllipse(9, 9, 3, 3); },
      [](FrameBuffer& f) { f.outText(0, 0, "A"); },
      [](FrameBuffer& f) { f.drawConsoleCell(0, 0, 'A', 7, 0); },
      [](FrameBuffer& f) { f.putPixel(0, 0, 1); },
      [](FrameBuffer& f) { f.clear(); },
      [](FrameBuffer& f) { f.reset(); },
  };
  for (std::size_t i = 0; i < operations.size(); ++i) {
    uint64_t before = fb.generation();
    operations[i](fb);
    // Asks only that the number differs from the one before, not that it grows or by how much.
    EXPECT_NE(fb.generation(), before) << "operation " << i;
  }
}

TEST(FrameBufferTest, Bar3dIsTheBarWithAnOutline) {
  FrameBuffer fb;
  fb.setColor(15);
  fb.setFillStyle(kSolidFill, 2);
  // The corners are given from bottom right to top left, so this covers their sorting as well. The
  // scan below reaches five pixels past each side and would meet an edge drawn outside the bar.
  fb.bar3d(420, 300, 200, 200, 0, true);
  for (int y = 195; y <= 305; ++y) {
    for (int x = 195; x <= 425; ++x) {
      bool inside = x >= 200 && x <= 420 && y >= 200 && y <= 300;
      bool edge = inside && (x == 200 || x == 420 || y == 200 || y == 300);
      int want = edge ? 15 : inside ? 2 : 0;
      ASSERT_EQ(fb.pixel(x, y), want) << "at " << x << "," << y;
    }
  }
}

struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  // A line has one pixel for each step along its longer axis plus one, less those off the screen.
  // From x = -5 to 5 there are 11, and columns 0 to 5 leave 6.
  std::size_t pixels;  // how many land on the screen
};

class LineTest : public testing::TestWithParam<LineCase> {};

TEST_P(LineTest, BothEndsAndOnePixelPerStep) {
  const LineCase& c = GetParam();
  FrameBuffer fb;
  fb.setColor(12);
  fb.line(c.x1, c.y1, c.x2, c.y2);
  PixelSet drawn = pixelsOf(fb, 12);
  EXPECT_EQ(drawn.size(), c.pixels);
  for (auto [x, y] : {std::pair{c.x1, c.y1}, std::pair{c.x2, c.y2}}) {
    bool on_screen = x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight;
    if (on_screen) {
      EXPECT_TRUE(drawn.count({x, y})) << "end " << x << "," << y;
    }
  }
  // Every pixel lies within half a pixel of the ideal line.
  const double dx = c.x2 - c.x1, dy = c.y2 - c.y1;
  const double length = std::max(std::abs(dx), std::abs(dy));
  for (auto [x, y] : drawn) {
    // Measures t along the longer axis and the error across it. For 100,100 to 50,80 a pixel at x
    // = 75 has t = 0.5 and an ideal y of 90. Zero length is handled first, as the division would
    // have no meaning for a single point.
    double t = length == 0 ? 0 : (std::abs(dx) >= std::abs(dy) ? (x - c.x1) / dx : (y - c.y1) / dy);
    double off = std::abs(dx) >= std::abs(dy) ? y - (c.y1 + t * dy) : x - (c.x1 + t * dx);
    EXPECT_LE(std::abs(off), 0.5) << "pixel " << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, LineTest,
                         testing::Values(LineCase{"Horizontal", 10, 10, 20, 10, 11},
                                         LineCase{"VerticalUpwards", 30, 40, 30, 5, 36},
                                         LineCase{"Diagonal", 0, 0, 9, 9, 10},
                                         LineCase{"Shallow", 100, 100, 50, 80, 51},
                                         LineCase{"Steep", 5, 5, 8, 30, 26},
                                         LineCase{"Point", 7, 7, 7, 7, 1},
                                         LineCase{"ClippedLeft", -5, 10, 5, 10, 6},
                                         LineCase{"ClippedRight", 630, 479, 650, 479, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FillEllipseTest, BallCoversTheSamePixelsEveryTime) {
  FrameBuffer fb;
  fb.setFillStyle(kSolidFill, 2);
  fb.bar(0, 0, 639, 479);
  // The ball, then its paint-over in the court's colours.
  fb.setColor(15);
  fb.setFillStyle(kSolidFill, 15);
  fb.fillEllipse(300, 200, 4, 4);
  PixelSet ball = pixelsOf(fb, 15);
  fb.setColor(2);
  fb.setFillStyle(kSolidFill, 2);
  // The same centre and radii in the court's colour must cover every pixel of the ball; one left
  // over would stay as a trail when the ball moves.
  fb.fillEllipse(300, 200, 4, 4);
  EXPECT_TRUE(pixelsOf(fb, 15).empty());

  // The starting values lie outside the screen, so the first pixel replaces them all.
  int x_min = 999, x_max = -1, y_min = 999, y_max = -1;
  for (auto [x, y] : ball) {
    x_min = std::min(x_min, x);
    x_max = std::max(x_max, x);
    y_min = std::min(y_min, y);
    y_max = std::max(y_max, y);
  }
  EXPECT_EQ(x_min, 296);
  EXPECT_EQ(x_max, 304);
  EXPECT_EQ(y_min, 196);
  EXPECT_EQ(y_max, 204);
  // A solid disc: every row is one unbroken run, symmetric about the centre.
  for (int y = y_min; y <= y_max; ++y) {
    int left = 999, right = -1, count = 0;
    for (auto [px, py] : ball) {
      if (py != y) continue;
      left = std::min(left, px);
      right = std::max(right, px);
      ++count;
    }
    // A row without gaps has as many pixels as the distance between its ends plus one.
    EXPECT_EQ(count, right - left + 1) << "row " << y;
    EXPECT_EQ(300 - left, right - 300) << "row " << y;
  }
}

TEST(FillEllipseTest, OutlineInColourOverTheFill) {
  FrameBuffer fb;
  fb.setColor(4);
  fb.setFillStyle(kSolidFill, 1);
  fb.fillEllipse(100, 100, 20, 10);
  EXPECT_EQ(fb.pixel(100, 100), 1);  // interior
  EXPECT_EQ(fb.pixel(80, 100), 4);   // outline at 180 degrees
  EXPECT_EQ(fb.pixel(120, 100), 4);
  EXPECT_EQ(fb.pixel(100, 90), 4);
  EXPECT_EQ(fb.pixel(100, 110), 4);
  EXPECT_EQ(fb.pixel(79, 100), 0);
  EXPECT_EQ(fb.pixel(100, 89), 0);
  // The outline is the same as the full arc drawn alone.
  FrameBuffer arc;
  arc.setColor(4);
  arc.ellipse(100, 100, 0, 360, 20, 10);
  // Equal sets mean the fill neither covers any of the outline nor adds to it.
  EXPECT_EQ(pixelsOf(fb, 4), pixelsOf(arc, 4));
}

struct ExtentCase {
  const char* name;
  int rx, ry;
};

class EllipseExtentTest : public testing::TestWithParam<ExtentCase> {};

// The outline reaches exactly the radii, and the filled ellipse is a solid
// shape symmetric about its centre, without gaps in the outline.
TEST_P(EllipseExtentTest, ReachesTheRadiiExactly) {
  const ExtentCase& c = GetParam();
  // Even the widest case, radius 300, runs from column 20 to 620, so clipping cannot upset the
  // symmetry or extent checks.
  const int cx = 320, cy = 240;
  FrameBuffer outline;
  outline.setColor(5);
  outline.ellipse(cx, cy, 0, 360, c.rx, c.ry);
  FrameBuffer filled;
  filled.setColor(5);
  // Fill and outline share one colour, so the filled ellipse is collected as a single shape.
  filled.setFillStyle(kSolidFill, 5);
  filled.fillEllipse(cx, cy, c.rx, c.ry);
  for (const FrameBuffer* fb : {&outline, &filled}) {
    PixelSet drawn = pixelsOf(*fb, 5);
    ASSERT_FALSE(drawn.empty());
    int x_min = 999, x_max = -1, y_min = 999, y_max = -1;
    for (auto [x, y] : drawn) {
      x_min = std::min(x_min, x);
      x_max = std::max(x_max, x);
      y_min = std::min(y_min, y);
      y_max = std::max(y_max, y);
      // The mirror of x about the centre is 2 * cx - x: column 316 answers to 324.
      EXPECT_TRUE(drawn.count({2 * cx - x, y}) && drawn.count({x, 2 * cy - y}))
          << "not symmetric at " << x << "," << y;
      // Connected: every outline pixel but a lone point has a neighbour.
      bool neighbour = drawn.size() == 1;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // Diagonal neighbours count as well; the test on dx and dy keeps a pixel from being its
          // own neighbour.
          if ((dx || dy) && drawn.count({x + dx, y + dy})) neighbour = true;
        }
      }
      EXPECT_TRUE(neighbour) << "isolated pixel " << x << "," << y;
    }
    EXPECT_EQ(x_min, cx - c.rx);
    EXPECT_EQ(x_max, cx + c.rx);
    EXPECT_EQ(y_min, cy - c.ry);
    EXPECT_EQ(y_max, cy + c.ry);
  }
}

INSTANTIATE_TEST_SUITE_P(Radii, EllipseExtentTest,
                         testing::Values(ExtentCase{"Ball", 4, 4}, ExtentCase{"Logo", 100, 70},
                                         ExtentCase{"Flat", 10, 1}, ExtentCase{"Tall", 1, 10},
                                         ExtentCase{"HorizontalLine", 10, 0},
                                         ExtentCase{"VerticalLine", 0, 5},
                                         ExtentCase{"Point", 0, 0}, ExtentCase{"Wide", 300, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EllipseTest, LargestRadiiReachTheScreen) {
  // The square of 32767 is about 1.07 thousand million, and the product of two such squares is far
  // past 32 bits, so this case tries the width of the ellipse arithmetic. The centre lies at y =
  // -32527, which puts the lowest pixel at row 240.
  FrameBuffer fb;
  fb.setColor(5);
  fb.setFillStyle(kSolidFill, 6);
  // Only the bottom of this circle lies on the screen.
  fb.fillEllipse(320, 240 - 32767, 32767, 32767);
  EXPECT_EQ(fb.pixel(320, 240), 5);
  EXPECT_EQ(fb.pixel(320, 239), 6);
  EXPECT_EQ(fb.pixel(320, 241), 0);
}

// A point that must not be drawn proves something only if the full ellipse passes through it;
// on_ellipse has that checked, so its absence comes from the angles and not from a mistaken
// coordinate.
struct ArcCase {
  const char* name;
  int start, end;
  int x, y;
  bool drawn;
  bool on_ellipse = true;  // the point lies on the full ellipse
};

class LogoArcTest : public testing::TestWithParam<ArcCase> {};

TEST_P(LogoArcTest, CounterClockwiseFromStartToEnd) {
  const ArcCase& c = GetParam();
  FrameBuffer fb;
  fb.setColor(14);
  // Angles start at the right and grow counter-clockwise as seen on the screen, where y runs
  // downwards: 90 is the top, 250,130, and 270 the bottom, 250,270.
  fb.ellipse(250, 200, c.start, c.end, 100, 70);
  EXPECT_EQ(fb.pixel(c.x, c.y) == 14, c.drawn);
  FrameBuffer full;
  full.setColor(14);
  full.ellipse(250, 200, 0, 360, 100, 70);
  EXPECT_EQ(full.pixel(c.x, c.y) == 14, c.on_ellipse);
}

// The point at 300 degrees is x = 250 + 100 cos 300 = 300 and y = 200 + 70 sin 60, about 261, past
// the end at 280. An arc from 270 to 90 has its end below its start and runs through 0, so it
// takes the right half.
INSTANTIATE_TEST_SUITE_P(Points, LogoArcTest,
                         testing::Values(ArcCase{"LogoTop", 90, 280, 250, 130, true},
                                         ArcCase{"LogoLeft", 90, 280, 150, 200, true},
                                         ArcCase{"LogoBottom", 90, 280, 250, 270, true},
                                         ArcCase{"LogoRight", 90, 280, 350, 200, false},
                                         ArcCase{"LogoPast300Degrees", 90, 280, 300, 261, false},
                                         ArcCase{"LogoNearItsEnd", 90, 280, 262, 269, true},
                                         ArcCase{"LogoNotRightOfTheTop", 90, 280, 262, 131, false},
                                         ArcCase{"LogoNotInside", 90, 280, 250, 200, false, false},
                                         ArcCase{"FullRight", 0, 360, 350, 200, true},
                                         ArcCase{"WrapsThroughZero", 270, 90, 350, 200, true},
                                         ArcCase{"WrapsNotLeft", 270, 90, 150, 200, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogoArcTest, EndsTenDegreesPastTheBottom) {
  FrameBuffer fb;
  fb.setColor(14);
  fb.ellipse(250, 200, 90, 280, 100, 70);
  // Right of the bottom the arc goes on up to x = 250 + 100 cos 280 (about 267).
  int right_most_below = 0;
  for (auto [x, y] : pixelsOf(fb, 14)) {
    // Looks only below the centre row, where the arc's end is; one pixel either side of 267 is
    // allowed for rounding.
    if (y > 200) right_most_below = std::max(right_most_below, x);
  }
  EXPECT_GE(right_most_below, 266);
  EXPECT_LE(right_most_below, 268);
}

class TextTest : public testing::Test {
 protected:
  // Runs once before the tests of a suite, so the fonts are static and shared by them; the tests
  // only read them.
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(psf::loadFont(TENNIS_FONT_8X8, font8_, error)) << error;
    ASSERT_TRUE(psf::loadFont(TENNIS_FONT_8X16, font16_, error)) << error;
  }
  static psf::Font font8_;
  static psf::Font font16_;
};
psf::Font TextTest::font8_;
psf::Font TextTest::font16_;

TEST_F(TextTest, SevenCharactersAt584EndAtTheRightEdge) {
  FrameBuffer fb;
  fb.setColor(15);
  // Seven cells of 8 pixels make 56, and 584 + 56 = 640, so the last column painted is 639.
  fb.outText(584, 100, "\xDB\xDB\xDB\xDB\xDB\xDB\xDB");  // full blocks
  expectOnlyRect(fb, {584, 100, 639, 107}, 15);
}

struct GlyphCase {
  const char* name;
  uint8_t byte;
  char32_t code_point;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the one from TextTest.
class GlyphTest : public TextTest, public testing::WithParamInterface<GlyphCase> {};

TEST_P(GlyphTest, OutTextDrawsTheConsoleFontGlyph) {
  const GlyphCase& c = GetParam();
  // The glyph is looked up by Unicode code point while the drawing gets the CP866 byte, so the
  // mapping between the two is tested as well.
  const uint8_t* glyph = font8_.glyph(c.code_point);
  ASSERT_NE(glyph, nullptr);
  FrameBuffer fb;
  fb.setFillStyle(kSolidFill, 1);
  fb.bar(0, 0, 639, 479);
  fb.setColor(14);
  const char text[] = {static_cast<char>(c.byte), 0};
  fb.outText(-3, 50, text);  // clipped on the left
  int set = 0;
  // Rows -1 and 8 lie just above and below the glyph, and column 5 is glyph column 8, just past
  // its right edge. Clear bits must keep the bar's colour 1, since this text paints no background.
  for (int row = -1; row <= 8; ++row) {
    for (int col = 0; col <= 5; ++col) {  // glyph column col + 3
      bool on = row >= 0 && row < 8 && col + 3 < 8 && (glyph[row] & (0x80 >> (col + 3)));
      set += on;
      ASSERT_EQ(fb.pixel(col, 50 + row), on ? 14 : 1) << "row " << row << " col " << col;
    }
  }
  // Without a set bit in the visible part the comparison above would pass even if no text were
  // drawn.
  EXPECT_GT(set, 0);
}

TEST_P(GlyphTest, ConsoleCellPaintsTheWholeCell) {
  const GlyphCase& c = GetParam();
  const uint8_t* glyph = font16_.glyph(c.code_point);
  ASSERT_NE(glyph, nullptr);
  FrameBuffer fb;
  fb.setFillStyle(kSolidFill, 4);
  fb.bar(0, 0, 639, 479);
  // This is the last cell of the screen: 632 + 8 = 640 and 464 + 16 = 480. Here clear bits must be
  // painted 0 over the bar's colour 4.
  fb.drawConsoleCell(632, 464, c.byte, 7, 0);
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 8; ++col) {
      bool on = glyph[row] & (0x80 >> col);
      ASSERT_EQ(fb.pixel(632 + col, 464 + row), on ? 7 : 0) << "row " << row << " col " << col;
    }
  }
  // The pixels just left of the cell and just above it must keep the bar's colour.
  EXPECT_EQ(fb.pixel(631, 464), 4);
  EXPECT_EQ(fb.pixel(639, 463), 4);
}

// Each of these bytes runs through both glyph tests, once with the 8x8 font and once with the 8x16
// one.
INSTANTIATE_TEST_SUITE_P(
    Cp866, GlyphTest,
    testing::Values(GlyphCase{"Numero", 0xFC, 0x2116}, GlyphCase{"CyrillicZhe", 0x86, 0x0416},
                    GlyphCase{"CyrillicYa", 0xEF, 0x044F}, GlyphCase{"House", 0x7F, 0x2302},
                    GlyphCase{"BoxCorner", 0xC9, 0x2554}, GlyphCase{"LatinA", 'A', 'A'}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvalent
