/*
 * Turns palette indices into 32-bit pixels through a 16-entry table; the whole-screen conversion
 * is the scaled one at scale 1.
 */
#include "platform/base/frame_pixels.h"

#include <cstring>

namespace quorvalent {
const PixelTable& argbTable() {
  // Bits outside the three colour bytes are set, hence the opaque alpha: entry 1 becomes
  // 0xFF0000AA.
  static const PixelTable kArgb = packPalette(16, 8, 0);
  return kArgb;
}

void convertFrame(const FrameBuffer& fb, void* pixels, int pitch_bytes) {
  convertScaled(fb, {0, 0, kScreenWidth, kScreenHeight}, argbTable(), 1, pixels, pitch_bytes);
}

// Nothing is clipped, so src must lie within the screen, and a row needs src.w * scale * 4 bytes:
// 192 for width 16 at scale 3.
void convertScaled(const FrameBuffer& fb, PixelRect src, const PixelTable& table, int scale,
                   void* dst, int pitch_bytes) {
  auto* out = static_cast<uint8_t*>(dst);
  const std::size_t rowBytes = static_cast<std::size_t>(src.w) * scale * sizeof(uint32_t);
  for (int y = src.y; y < src.y + src.h; ++y) {
    const uint8_t* source = fb.data() + y * kScreenWidth + src.x;
    auto* row = reinterpret_cast<uint32_t*>(out);
    if (scale == 1) {
      for (int x = 0; x < src.w; ++x) row[x] = table[source[x] & 15];
    } else {
      for (int x = 0; x < src.w; ++x) {
        const uint32_t pixel = table[source[x] & 15];
        for (int k = 0; k < scale; ++k) *row++ = pixel;
      }
    }
    out += pitch_bytes;
    // The other rows of the block are copies of the first.
    for (int k = 1; k < scale; ++k, out += pitch_bytes)
      std::memcpy(out, out - pitch_bytes, rowBytes);
  }
}

}  // namespace quorvalent
