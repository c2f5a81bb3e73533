#include "tools/icons/ico.h"

#include <cstdint>

namespace quorvalent {
namespace {

void put16(std::string& out, unsigned value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>((value >> 8) & 0xff);
}

void put32(std::string& out, std::uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

}  // namespace

std::string icoFile(std::span<const IcoImage> images) {
  constexpr std::uint32_t kHeader = 6;
  constexpr std::uint32_t kEntry = 16;
  std::string out;
  put16(out, 0);  // reserved
  put16(out, 1);  // an icon, not a cursor
  put16(out, static_cast<unsigned>(images.size()));
  auto offset = static_cast<std::uint32_t>(kHeader + kEntry * images.size());
  for (const IcoImage& image : images) {
    // 256 is written as 0: the field is one byte.
    const auto side = static_cast<char>(image.size == 256 ? 0 : image.size);
    out += side;
    out += side;
    out += '\0';  // no palette of the icon's own: the PNG has its colours
    out += '\0';
    put16(out, 1);   // planes
    put16(out, 32);  // what the picture stands for: full colour with transparency
    put32(out, static_cast<std::uint32_t>(image.png.size()));
    put32(out, offset);
    offset += static_cast<std::uint32_t>(image.png.size());
  }
  for (const IcoImage& image : images) out += image.png;
  return out;
}

}  // namespace quorvalent
