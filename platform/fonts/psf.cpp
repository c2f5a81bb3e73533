/*
 * Reads a console font into a Font. loadFont() takes the whole file into memory, chooses a parser
 * by the magic bytes and puts the path before a parser's error. Each parser checks the sizes
 * before it copies the bitmaps, then walks the Unicode table, one entry per glyph in glyph order,
 * to fill the map that Font::glyph() searches. A failed parse can leave the font partly filled, so
 * only the returned bool tells whether it is usable.
 */
#include "platform/fonts/psf.h"

#include <zlib.h>

#include <cstring>
#include <string_view>

#include "platform/base/utf8.h"

namespace quorvalent::psf {
namespace {

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTab = 0x02;
constexpr uint8_t kPsf1ModeSeq = 0x04;
constexpr uint16_t kPsf1Separator = 0xFFFF;
constexpr uint16_t kPsf1StartSeq = 0xFFFE;

constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasUnicodeTable = 0x01;
constexpr uint8_t kPsf2Separator = 0xFF;
constexpr uint8_t kPsf2StartSeq = 0xFE;

bool readAll(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (file == nullptr) {
    error = "cannot open " + path;
    return false;
  }
  uint8_t chunk[16384];
  int n;
  while ((n = gzread(file, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
  // The loop also stops on a negative count, which is a read error; 0 is the end of the data.
  bool ok = n == 0;
  if (!ok) error = "cannot read " + path;
  gzclose(file);
  return ok;
}

uint32_t le32(const uint8_t* p) {
  // The top byte is made unsigned first: 0x80 or more shifted by 24 would not fit an int.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

bool parsePsf1(const std::vector<uint8_t>& bytes, Font& font, std::string& error) {
  uint8_t mode = bytes[2];
  font.height = bytes[3];
  font.glyphCount = (mode & kPsf1Mode512) ? 512 : 256;
  // With the 512 bit clear and a height of 16 this is 256 * 16 = 4096 bytes, so the Unicode table
  // starts at offset 4100.
  std::size_t glyph_bytes = static_cast<std::size_t>(font.glyphCount) * font.height;
  if (bytes.size() < 4 + glyph_bytes) {
    error = "truncated glyphs";
    return false;
  }
  font.bitmaps.assign(bytes.begin() + 4, bytes.begin() + 4 + glyph_bytes);
  if (!(mode & (kPsf1ModeHasTab | kPsf1ModeSeq))) {
    error = "no Unicode table";
    return false;
  }
  std::size_t pos = 4 + glyph_bytes;
  for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
    // Once set, the flag lasts to the separator, so everything after the first sequence mark of
    // this glyph is read but not mapped.
    bool in_sequence = false;
    for (;;) {
      if (pos + 2 > bytes.size()) {
        error = "truncated Unicode table";
        return false;
      }
      // The low byte comes first: 0x41 0x00 is U+0041.
      uint16_t value = static_cast<uint16_t>(bytes[pos] | (bytes[pos + 1] << 8));
      pos += 2;
      if (value == kPsf1Separator) break;
      if (value == kPsf1StartSeq) in_sequence = true;
      // Sequences (a base with combining marks) are not single characters.
      if (!in_sequence) font.glyphOf.emplace(value, glyph);
    }
  }
  return true;
}

bool parsePsf2(const std::vector<uint8_t>& bytes, Font& font, std::string& error) {
  if (bytes.size() < 32) {
    error = "truncated header";
    return false;
  }
  uint32_t header_size = le32(&bytes[8]);
  uint32_t flags = le32(&bytes[12]);
  uint32_t count = le32(&bytes[16]);
  uint32_t char_size = le32(&bytes[20]);
  uint32_t height = le32(&bytes[24]);
  uint32_t width = le32(&bytes[28]);
  // These limits hold the bitmaps to 65536 * 64 = 4194304 bytes, and let count and height fit an
  // int.
  if (width != 8 || height == 0 || height > 64 || char_size != height || count == 0 ||
      count > 65536) {
    error = "unsupported glyph size";
    return false;
  }
  std::size_t glyph_bytes = static_cast<std::size_t>(count) * char_size;
  // The bitmaps start at header_size, not at 32, so a longer header is skipped over.
  if (header_size < 32 || bytes.size() < header_size + glyph_bytes) {
    error = "truncated glyphs";
    return false;
  }
  if (!(flags & kPsf2HasUnicodeTable)) {
    error = "no Unicode table";
    return false;
  }
  font.height = static_cast<int>(height);
  font.glyphCount = static_cast<int>(count);
  font.bitmaps.assign(bytes.begin() + header_size, bytes.begin() + header_size + glyph_bytes);
  const uint8_t* p = bytes.data() + header_size + glyph_bytes;
  const uint8_t* end = bytes.data() + bytes.size();
  for (int glyph = 0; glyph < font.glyphCount; ++glyph) {
    bool in_sequence = false;
    for (;;) {
      if (p >= end) {
        error = "truncated Unicode table";
        return false;
      }
      // 0xFF and 0xFE never occur in UTF-8, so both marks can be tested before decoding.
      if (*p == kPsf2Separator) {
        ++p;
        break;
      }
      if (*p == kPsf2StartSeq) {
        in_sequence = true;
        ++p;
        continue;
      }
      char32_t cp;
      const std::size_t used = decodeUtf8(
          std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)), 0,
          cp);
      // Without this return, p would stay in place and the loop would never end.
      if (used == 0) {
        error = "bad UTF-8 in Unicode table";
        return false;
      }
      p += used;
      // emplace keeps the first glyph when several list the same code point.
      if (!in_sequence) font.glyphOf.emplace(cp, glyph);
    }
  }
  return true;
}

}  // namespace

const uint8_t* Font::glyph(char32_t code_point) const {
  auto it = glyphOf.find(code_point);
  if (it == glyphOf.end()) return nullptr;
  // Glyph 65 of a font 16 rows high starts at byte 1040. The pointer leads into bitmaps, so it is
  // good only until the font is loaded again or destroyed.
  return bitmaps.data() + static_cast<std::size_t>(it->second) * height;
}

bool loadFont(const std::string& path, Font& font, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!readAll(path, bytes, error)) return false;
  // Drops what an earlier load left, since the parsers only add to glyphOf. A file that cannot be
  // read leaves the font as it was.
  font = Font{};
  bool ok;
  // The size test also covers parsePsf1(), which reads bytes 2 and 3 without a check of its own.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf1Magic, 2) == 0) {
    ok = parsePsf1(bytes, font, error);
  } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf2Magic, 4) == 0) {
    ok = parsePsf2(bytes, font, error);
  } else {
    error = "not a PSF font";
    ok = false;
  }
  if (!ok) error = path + ": " + error;
  return ok;
}

}  // namespace quorvalent::psf
