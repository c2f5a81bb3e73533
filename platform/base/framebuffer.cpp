// The drawing operations on the 640x480 palette screen.
#include "platform/base/framebuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "platform/fonts/font_data.h"

namespace quorvalent {

const std::array<Rgb, 16> kPalette = {{{0x00, 0x00, 0x00},
                                       {0x00, 0x00, 0xAA},
                                       {0x00, 0xAA, 0x00},
                                       {0x00, 0xAA, 0xAA},
                                       {0xAA, 0x00, 0x00},
                                       {0xAA, 0x00, 0xAA},
                                       {0xAA, 0x55, 0x00},
                                       {0xAA, 0xAA, 0xAA},
                                       {0x55, 0x55, 0x55},
                                       {0x55, 0x55, 0xFF},
                                       {0x55, 0xFF, 0x55},
                                       {0x55, 0xFF, 0xFF},
                                       {0xFF, 0x55, 0x55},
                                       {0xFF, 0x55, 0xFF},
                                       {0xFF, 0xFF, 0x55},
                                       {0xFF, 0xFF, 0xFF}}};

PixelTable packPalette(int red_shift, int green_shift, int blue_shift) {
  const uint32_t rgb = 0xFFu << red_shift | 0xFFu << green_shift | 0xFFu << blue_shift;
  PixelTable pixels{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    pixels[i] = ~rgb | uint32_t{kPalette[i].r} << red_shift |
                uint32_t{kPalette[i].g} << green_shift | uint32_t{kPalette[i].b} << blue_shift;
  }
  return pixels;
}

namespace {

constexpr uint8_t kBackground = kBlack;
constexpr int kColorMask = 0x0F;  // 16 colours: the adapter only sees the low bits

// Row bits of the interleave pattern; bit 7 is the leftmost pixel of a group
// of 8, groups aligned to screen column 0 and rows to screen row 0.
constexpr uint8_t kInterleaveRows[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};

// Radii are 16-bit numbers; the midpoint arithmetic below stays within 64 bits
// up to this.
constexpr int kMaxRadius = 32767;

uint8_t patternRow(int pattern, int y) {
  switch (pattern) {
    case kEmptyFill:
      return 0x00;
    case kInterleaveFill:
      return kInterleaveRows[y & 7];
    default:  // solid, and the patterns the game never uses
      return 0xFF;
  }
}

// Calls point(dx, dy) for the outline of the quarter ellipse with radii rx, ry
// (midpoint algorithm), from (0, ry) to (rx, 0): dx never decreases, dy never
// increases, and every dy from ry down to 0 occurs.
template <typename Point>
void quarterEllipse(int rx, int ry, Point point) {
  const int64_t rx2 = int64_t{rx} * rx;
  const int64_t ry2 = int64_t{ry} * ry;
  int x = 0;
  int y = ry;
  // Where the slope is shallower than 45 degrees, step x and choose y.
  while (ry2 * x < rx2 * y) {
    point(x, y);
    ++x;
    // Is the midpoint (x, y - 1/2) outside? (scaled by 4; the first term is
    // never positive, so the sum cannot overflow)
    if ((4 * ry2 * x * x - 4 * rx2 * ry2) + rx2 * (2 * y - 1) * (2 * y - 1) > 0) --y;
  }
  // Then step y and choose x.
  while (y >= 0) {
    point(x, y);
    if (y == 0) break;
    --y;
    // Is the midpoint (x + 1/2, y) inside?
    if ((4 * rx2 * y * y - 4 * rx2 * ry2) + ry2 * (2 * x + 1) * (2 * x + 1) < 0) ++x;
  }
  // A flat ellipse reaches y = 0 before its tip: the rest is the tip's row.
  while (x < rx) point(++x, 0);
}

// Degrees in [0, 360), counter-clockwise from the right with y downwards, of
// the point (dx, dy) of the ellipse as the parameter of (rx cos t, -ry sin t).
double pointAngle(int dx, int dy, int rx, int ry) {
  double t = (rx == 0 || ry == 0) ? std::atan2(-double(dy), double(dx))
                                  : std::atan2(-double(dy) * rx, double(dx) * ry);
  double deg = t * 180.0 / std::numbers::pi;
  return deg < 0 ? deg + 360.0 : deg;
}

}  // namespace

FrameBuffer::FrameBuffer() = default;

void FrameBuffer::reset() {
  pixels_.fill(kBackground);
  color_ = kWhite;
  fillPattern_ = kSolidFill;
  fillColor_ = kWhite;
  drawn({DrawCall::Op::kReset, {}, {}});
}

void FrameBuffer::clear() {
  pixels_.fill(kBackground);
  drawn({DrawCall::Op::kClear, {}, {}});
}

void FrameBuffer::setColor(int color) {
  color_ = color & kColorMask;
}

void FrameBuffer::setFillStyle(int pattern, int color) {
  fillPattern_ = pattern;
  fillColor_ = color & kColorMask;
}

void FrameBuffer::setPixel(int x, int y, int color) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  pixels_[y * kScreenWidth + x] = static_cast<uint8_t>(color & kColorMask);
}

void FrameBuffer::putPixel(int x, int y, int color) {
  setPixel(x, y, color);
  drawn({DrawCall::Op::kPixel, {x, y}, {}});
}

void FrameBuffer::fillSpan(int y, int x1, int x2) {
  if (y < 0 || y >= kScreenHeight) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  if (x1 > x2) return;
  uint8_t* row = &pixels_[y * kScreenWidth];
  const uint8_t bits = patternRow(fillPattern_, y);
  if (bits == 0xFF || bits == 0x00) {
    std::memset(row + x1, bits ? fillColor_ : kBackground, x2 - x1 + 1);
    return;
  }
  // One period of 8 pixels, then copies of what is done, doubling each time:
  // the copied lengths stay multiples of 8, so the pattern stays aligned.
  const int length = x2 - x1 + 1;
  const int first = std::min(length, 8);
  for (int x = x1; x < x1 + first; ++x) {
    row[x] = (bits & (0x80 >> (x & 7))) ? static_cast<uint8_t>(fillColor_) : kBackground;
  }
  for (int done = first; done < length;) {
    const int chunk = std::min(done, length - done);
    std::memcpy(row + x1 + done, row + x1, chunk);
    done += chunk;
  }
}

void FrameBuffer::bar(int x1, int y1, int x2, int y2) {
  const DrawCall call{DrawCall::Op::kBar, {x1, y1, x2, y2}, {}};
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  for (int y = std::max(y1, 0); y <= std::min(y2, kScreenHeight - 1); ++y) fillSpan(y, x1, x2);
  drawn(call);
}

void FrameBuffer::bar3d(int x1, int y1, int x2, int y2, int depth, bool top) {
  const DrawCall call{DrawCall::Op::kBar3D, {x1, y1, x2, y2, depth, top}, {}};
  // Only the front face: the game always passes depth 0.
  bar(x1, y1, x2, y2);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  drawLine(x1, y1, x2, y1);
  drawLine(x2, y1, x2, y2);
  drawLine(x2, y2, x1, y2);
  drawLine(x1, y2, x1, y1);
  drawn(call);
}

void FrameBuffer::drawLine(int x1, int y1, int x2, int y2) {
  const int dx = std::abs(x2 - x1);
  const int dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    plot(x1, y1);
    if (x1 == x2 && y1 == y2) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x1 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y1 += sy;
    }
  }
}

void FrameBuffer::line(int x1, int y1, int x2, int y2) {
  drawLine(x1, y1, x2, y2);
  drawn({DrawCall::Op::kLine, {x1, y1, x2, y2}, {}});
}

void FrameBuffer::ellipse(int x, int y, int start_deg, int end_deg, int rx, int ry) {
  const DrawCall call{DrawCall::Op::kEllipse, {x, y, start_deg, end_deg, rx, ry}, {}};
  rx = std::min(std::abs(rx), kMaxRadius);
  ry = std::min(std::abs(ry), kMaxRadius);
  // The arc runs counter-clockwise from start to end; a whole turn or more is
  // the full ellipse.
  const bool full = std::abs(end_deg - start_deg) >= 360;
  const double start = ((start_deg % 360) + 360) % 360;
  const double span = (((end_deg - start_deg) % 360) + 360) % 360;
  constexpr double kEps = 1e-9;
  auto onArc = [&](int dx, int dy) {
    if (full) return true;
    double d = pointAngle(dx, dy, rx, ry) - start;
    if (d < -kEps) d += 360.0;
    if (d >= 360.0 - kEps) d -= 360.0;
    return d <= span + kEps;
  };
  quarterEllipse(rx, ry, [&](int dx, int dy) {
    const int quadrant[4][2] = {{dx, -dy}, {-dx, -dy}, {-dx, dy}, {dx, dy}};
    for (const auto& p : quadrant) {
      if (onArc(p[0], p[1])) plot(x + p[0], y + p[1]);
    }
  });
  drawn(call);
}

void FrameBuffer::fillEllipse(int x, int y, int rx, int ry) {
  const DrawCall call{DrawCall::Op::kFillEllipse, {x, y, rx, ry}, {}};
  rx = std::min(std::abs(rx), kMaxRadius);
  ry = std::min(std::abs(ry), kMaxRadius);
  // Each row of the interior reaches as far as the outline does on that row;
  // the outline is then drawn over its ends.
  int row = ry;
  int reach = 0;
  auto fillRows = [&] {
    fillSpan(y - row, x - reach, x + reach);
    if (row != 0) fillSpan(y + row, x - reach, x + reach);
  };
  quarterEllipse(rx, ry, [&](int dx, int dy) {
    if (dy != row) {
      fillRows();
      row = dy;
    }
    reach = dx;
  });
  fillRows();
  quarterEllipse(rx, ry, [&](int dx, int dy) {
    plot(x + dx, y - dy);
    plot(x - dx, y - dy);
    plot(x - dx, y + dy);
    plot(x + dx, y + dy);
  });
  drawn(call);
}

void FrameBuffer::outText(int x, int y, std::string_view cp866) {
  const DrawCall call{DrawCall::Op::kText, {x, y}, cp866};
  for (char c : cp866) {
    const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(c)];
    for (int row = 0; row < 8; ++row) {
      for (int col = 0; col < 8; ++col) {
        if (glyph[row] & (0x80 >> col)) plot(x + col, y + row);
      }
    }
    x += 8;
  }
  drawn(call);
}

void FrameBuffer::drawConsoleCell(int x, int y, uint8_t cp866, int fg, int bg) {
  const uint8_t* glyph = kFont8x16[cp866];
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 8; ++col) {
      setPixel(x + col, y + row, (glyph[row] & (0x80 >> col)) ? fg : bg);
    }
  }
  drawn({DrawCall::Op::kConsoleCell, {x, y, cp866, fg, bg}, {}});
}

}  // namespace quorvalent
