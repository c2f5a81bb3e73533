#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quorvalent {

inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 480;

struct Rgb {
  uint8_t r, g, b;
};

// The default EGA/VGA palette.
extern const std::array<Rgb, 16> kPalette;

// The palette as 32-bit pixels of some format, one per colour index.
using PixelTable = std::array<uint32_t, 16>;
// Opaque pixels with red, green and blue at the given bit shifts and alpha
// in the byte left over: (16, 8, 0) for 0xAARRGGBB, (0, 8, 16) for the bytes
// R, G, B, A of a canvas.
PixelTable packPalette(int red_shift, int green_shift, int blue_shift);

// Its colours by the names the adapter gave them.
inline constexpr int kBlack = 0;
inline constexpr int kBlue = 1;
inline constexpr int kGreen = 2;
inline constexpr int kCyan = 3;
inline constexpr int kRed = 4;
inline constexpr int kMagenta = 5;
inline constexpr int kBrown = 6;
inline constexpr int kLightGray = 7;
inline constexpr int kDarkGray = 8;
inline constexpr int kLightBlue = 9;
inline constexpr int kLightGreen = 10;
inline constexpr int kLightCyan = 11;
inline constexpr int kLightRed = 12;
inline constexpr int kLightMagenta = 13;
inline constexpr int kYellow = 14;
inline constexpr int kWhite = 15;

class FrameBuffer;

// One drawing operation as it was called, for builds that check drawing.
struct DrawCall {
  enum class Op : uint8_t {
    kReset,
    kClear,
    kBar,
    kBar3D,
    kLine,
    kEllipse,
    kFillEllipse,
    kText,
    kConsoleCell,
    kPixel
  };
  Op op;
  int args[6];
  std::string_view text;
};

#ifdef TENNIS_DRAW_CHECKS
// Builds with drawing checks (the fuzz targets) call this after every
// drawing operation; the game itself is built without it.
inline void (*drawWatcher)(const FrameBuffer&, const DrawCall&) = nullptr;
#endif

// Fill patterns the game uses.
inline constexpr int kEmptyFill = 0;
inline constexpr int kSolidFill = 1;
inline constexpr int kInterleaveFill = 9;

// The 640x480 16-colour screen: palette indices, row-major, with the drawing
// state (colour, fill) the operations share. Everything is clipped to the
// screen. Every backend shows exactly these pixels.
class FrameBuffer {
 public:
  FrameBuffer();

  // Drawing state back to its start: white, solid white fill, and the
  // screen black.
  void reset();

  void clear();  // whole screen to the background colour; the fill survives
  void setColor(int color);
  void setFillStyle(int pattern, int color);
  int color() const { return color_; }
  int fillPattern() const { return fillPattern_; }
  int fillColor() const { return fillColor_; }

  // Corners in any order, both edges included, no outline.
  void bar(int x1, int y1, int x2, int y2);
  // bar plus a one-pixel outline in the current colour (depth 0 only draws
  // the front face; the game never asks for more).
  void bar3d(int x1, int y1, int x2, int y2, int depth, bool top);
  void line(int x1, int y1, int x2, int y2);
  // Arc from start_deg to end_deg counter-clockwise (0 = right, 90 = up).
  void ellipse(int x, int y, int start_deg, int end_deg, int rx, int ry);
  // Interior in the current fill, then the whole outline in the current colour.
  void fillEllipse(int x, int y, int rx, int ry);
  // 8x8 font, top-left of the first cell at (x, y), glyph pixels only.
  void outText(int x, int y, std::string_view cp866);
  // One whole 8x16 console cell: glyph in fg, the rest in bg.
  void drawConsoleCell(int x, int y, uint8_t cp866, int fg, int bg);

  void putPixel(int x, int y, int color);
  uint8_t pixel(int x, int y) const { return pixels_[y * kScreenWidth + x]; }
  const uint8_t* data() const { return pixels_.data(); }
  // Changes whenever a pixel may have changed, so a backend can skip
  // presenting an unchanged screen.
  uint64_t generation() const { return generation_; }

 private:
  // Row y from column x1 to x2 (both included, x1 <= x2) in the current fill,
  // clipped.
  void fillSpan(int y, int x1, int x2);
  void plot(int x, int y) {
    if (x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight) {
      pixels_[y * kScreenWidth + x] = static_cast<uint8_t>(color_);
    }
  }
  void drawLine(int x1, int y1, int x2, int y2);
  void setPixel(int x, int y, int color);  // clipped
  // After every drawing operation: pixels may have changed.
  void drawn([[maybe_unused]] const DrawCall& call) {
    ++generation_;
#ifdef TENNIS_DRAW_CHECKS
    if (drawWatcher) drawWatcher(*this, call);
#endif
  }

  std::array<uint8_t, kScreenWidth * kScreenHeight> pixels_{};
  int color_ = 15;
  int fillPattern_ = kSolidFill;
  int fillColor_ = 15;
  uint64_t generation_ = 0;
};

}  // namespace quorvalent
