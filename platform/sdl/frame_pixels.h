#pragma once

#include "platform/framebuffer.h"

namespace quorvalent {

// The screen's palette indices as 0xAARRGGBB pixels (opaque), rows
// pitch_bytes apart: what the window's texture takes.
void convertFrame(const FrameBuffer& fb, void* pixels, int pitch_bytes);

}  // namespace quorvalent
