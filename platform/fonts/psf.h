#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorvalent::psf {

// A console font in PC Screen Font format (version 1 or 2) with its Unicode
// table. Only fonts 8 pixels wide are accepted: one byte per glyph row.
struct Font {
  int height = 0;
  int glyphCount = 0;
  std::vector<uint8_t> bitmaps;               // glyphCount * height bytes
  std::unordered_map<char32_t, int> glyphOf;  // code point -> glyph index

  // nullptr when the font has no glyph for the code point.
  const uint8_t* glyph(char32_t code_point) const;
};

// Reads a PSF file, gzip-compressed or not.
bool loadFont(const std::string& path, Font& font, std::string& error);

}  // namespace quorvalent::psf
