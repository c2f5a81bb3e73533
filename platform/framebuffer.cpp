// Placeholder: the drawing operations are being written.
#include "platform/framebuffer.h"

namespace quorvalent {

// Bits 0, 1 and 2 of an index add 0xAA of blue, green and red, and bit 3 adds 0x55 to all three:
// 12 is {0xFF, 0x55, 0x55}. Index 6 breaks the rule with its green at 0x55, which makes brown.
const std::array<Rgb, 16> kPalette = {{{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00},
                                       {0x00, 0xAA, 0xAA}, {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA},
                                       {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55},
                                       {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
                                       {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55},
                                       {0xFF, 0xFF, 0xFF}}};

FrameBuffer::FrameBuffer() = default;
// Unlike clear(), this also puts the colors and the fill pattern back. generation_ goes up when
// pixels are written, not when only the drawing state changes.
void FrameBuffer::reset() {
  pixels_.fill(0);
  color_ = 15;
  fillPattern_ = kSolidFill;
  fillColor_ = 15;
  ++generation_;
}
void FrameBuffer::clear() {
  pixels_.fill(0);
  ++generation_;
}
void FrameBuffer::setColor(int color) { color_ = color; }
void FrameBuffer::setFillStyle(int pattern, int color) {
  fillPattern_ = pattern;
  fillColor_ = color;
}
void FrameBuffer::putPixel(int x, int y, int color) {
  // A point off the screen leaves both the pixels and generation_ alone; without the test it would
  // index outside its row or the array.
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return;
  pixels_[y * kScreenWidth + x] = static_cast<uint8_t>(color);
  ++generation_;
}
void FrameBuffer::fillPixel(int x, int y) { putPixel(x, y, fillColor_); }
void FrameBuffer::bar(int, int, int, int) {}
void FrameBuffer::bar3d(int, int, int, int, int, bool) {}
void FrameBuffer::line(int, int, int, int) {}
void FrameBuffer::ellipse(int, int, int, int, int, int) {}
void FrameBuffer::fillEllipse(int, int, int, int) {}
void FrameBuffer::outText(int, int, std::string_view) {}
void FrameBuffer::drawConsoleCell(int, int, uint8_t, int, int) {}

}  // namespace quorvalent
