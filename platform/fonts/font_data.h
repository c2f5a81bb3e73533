#pragma once

// The two bitmap fonts and the code page table, generated at build time from
// the console fonts; see platform/fonts/fontgen.cpp.

#include <cstdint>

namespace quorvalent {

// Row-major glyphs indexed by code page 866 byte; bit 7 is the leftmost pixel.
extern const uint8_t kFont8x8[256][8];
extern const uint8_t kFont8x16[256][16];
// Unicode code point of every code page 866 byte (0x7F is the house sign).
extern const char32_t kCp866Unicode[256];

}  // namespace quorvalent
