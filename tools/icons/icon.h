#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/framebuffer.h"

namespace quorvalent {

// The sizes of the desktop icons, in pixels a side.
inline constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// The colour that stands for "see-through" in an icon; the icon never uses it.
inline constexpr int kIconTransparent = kMagenta;

// Draws the size x size icon into the screen's top-left corner: a court seen
// from above, with the net, both rackets and the ball. Each size is drawn
// afresh with the screen's own shapes, so every edge lands on a whole pixel.
void drawIcon(FrameBuffer& fb, int size);

// The same icon as size x size pixels 0xAARRGGBB, see-through where it is
// kIconTransparent: what a window shows as its icon.
std::vector<uint32_t> iconArgb(int size);

}  // namespace quorvalent
