#pragma once

#include <array>
#include <cstdint>

#include "platform/base/framebuffer.h"
#include "platform/base/pixel_rect.h"

namespace quorvalent {

// The palette as 0xAARRGGBB (opaque).
const PixelTable& argbTable();

// The screen's palette indices as 0xAARRGGBB pixels (opaque), rows
// pitch_bytes apart: what the window's texture takes.
void convertFrame(const FrameBuffer& fb, void* pixels, int pitch_bytes);

// The part src of the screen, every pixel as a scale x scale block of
// table's pixels; dst is where src's top-left corner goes, rows pitch_bytes
// apart.
void convertScaled(const FrameBuffer& fb, PixelRect src, const PixelTable& table, int scale,
                   void* dst, int pitch_bytes);

}  // namespace quorvalent
