/*
 * Turns palette indices into opaque 32-bit pixels through a table built from kPalette on the first
 * call.
 */
#include "platform/sdl/frame_pixels.h"

#include <array>
#include <cstdint>

namespace quorvalent {
namespace {

std::array<uint32_t, 16> makeArgbTable() {
  std::array<uint32_t, 16> argb{};
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    // Color 6, {0xAA, 0x55, 0x00}, becomes 0xFFAA5500.
    argb[i] =
        0xFF000000u | uint32_t{kPalette[i].r} << 16 | uint32_t{kPalette[i].g} << 8 | kPalette[i].b;
  }
  return argb;
}

}  // namespace

void convertFrame(const FrameBuffer& fb, void* pixels, int pitch_bytes) {
  static const std::array<uint32_t, 16> kArgb = makeArgbTable();
  const uint8_t* source = fb.data();
  for (int y = 0; y < kScreenHeight; ++y) {
    // The pitch counts bytes, so it is added before the cast to 32-bit pixels.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch_bytes);
    // The mask keeps any stored byte inside the 16 entries.
    for (int x = 0; x < kScreenWidth; ++x) row[x] = kArgb[*source++ & 15];
  }
}

}  // namespace quorvalent
