/*
 * Builds small PSF fonts byte by byte, writes them plain or gzip-compressed, and loads them
 * through psf::loadFont. Good fonts are checked by looking up a code point and comparing rows of
 * its glyph; each glyph is filled with one repeated byte, which shows which glyph was found.
 * Broken fonts are made by changing single bytes of a good one, so the offsets used there depend
 * on the layout built by psf2Font.
 */
#include "platform/fonts/psf.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

using Bytes = std::vector<uint8_t>;

void append32(Bytes& b, uint32_t v) {
  // Lowest byte first, as PSF2 stores its header numbers: 32 becomes 20 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

class PsfTest : public testing::Test {
 protected:
  std::string writeFont(const std::string& name, const Bytes& bytes, bool gzip) const;

  test_support::ScratchDir scratch_{"psf"};
};

std::string PsfTest::writeFont(const std::string& name, const Bytes& bytes, bool gzip) const {
  const std::string path = (scratch_ / name).string();
  gzFile f = gzopen(path.c_str(), gzip ? "wb" : "wbT");  // T: plain, not compressed
  gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size()));
  // Closing flushes what zlib still buffers, so the file is complete before the path is handed to
  // a reader.
  gzclose(f);
  return path;
}

// Two glyphs: 0 is "A"; 1 is both "Ж" and "⌂", plus a sequence "e" + U+0301
// that must not claim "e".
Bytes psf2Font() {
  Bytes b = {0x72, 0xB5, 0x4A, 0x86};
  // After the 4 magic bytes come version, header size, flags, glyph count, bytes per glyph, height
  // and width. That puts the flags at offset 12, the width at 28 and the first glyph at 32.
  for (uint32_t v : {0u, 32u, 1u, 2u, 8u, 8u, 8u}) append32(b, v);
  for (int i = 0; i < 8; ++i) b.push_back(0x11);
  for (int i = 0; i < 8; ++i) b.push_back(0x22);
  b.insert(b.end(), {'A', 0xFF});
  // In the table FE starts a sequence and FF ends a glyph's entry.
  b.insert(b.end(), {0xD0, 0x96, 0xE2, 0x8C, 0x82, 0xFE, 'e', 0xCC, 0x81, 0xFF});
  return b;
}

Bytes psf1Font() {
  Bytes b = {0x36, 0x04, 0x02, 16};  // 256 glyphs with a table, 8x16
  // Glyph n is 16 rows of the byte n, so the glyph for U+2116 shows up as rows of 0xFC.
  for (int glyph = 0; glyph < 256; ++glyph) {
    for (int row = 0; row < 16; ++row) b.push_back(static_cast<uint8_t>(glyph));
  }
  for (int glyph = 0; glyph < 256; ++glyph) {
    if (glyph == 0xFC) b.insert(b.end(), {0x16, 0x21});  // U+2116
    // PSF1 tables hold 16-bit values, low byte first: FFFE opens the sequence, followed by U+0065
    // and U+0301.
    if (glyph == 'e') b.insert(b.end(), {0xFE, 0xFF, 'e', 0x00, 0x01, 0x03});
    b.insert(b.end(), {0xFF, 0xFF});
  }
  return b;
}

TEST_F(PsfTest, ReadsBothVersionsPlainOrCompressed) {
  struct Case {
    const char* name;
    Bytes bytes;
    bool gzip;
    char32_t code_point;
    uint8_t first_row;  // 0 when the font has no glyph for it
    int height;
  };
  const Case cases[] = {
      {"v2_a", psf2Font(), false, U'A', 0x11, 8},
      {"v2_zhe", psf2Font(), true, U'\u0416', 0x22, 8},
      {"v2_house", psf2Font(), false, U'\u2302', 0x22, 8},
      {"v2_sequence_only", psf2Font(), false, U'e', 0, 8},
      {"v1_numero", psf1Font(), true, U'\u2116', 0xFC, 16},
      {"v1_sequence_only", psf1Font(), false, U'e', 0, 16},
  };
  for (const Case& c : cases) {
    const std::string path = writeFont(c.name, c.bytes, c.gzip);
    psf::Font font;
    std::string error;
    ASSERT_TRUE(psf::loadFont(path, font, error)) << c.name << ": " << error;
    EXPECT_EQ(font.height, c.height) << c.name;
    const uint8_t* glyph = font.glyph(c.code_point);
    if (c.first_row == 0) {
      EXPECT_EQ(glyph, nullptr) << c.name;
    } else {
      ASSERT_NE(glyph, nullptr) << c.name;
      EXPECT_EQ(glyph[0], c.first_row) << c.name;
      // First and last row together show that the glyph starts at the right offset and has its
      // full height.
      EXPECT_EQ(glyph[c.height - 1], c.first_row) << c.name;
    }
  }
}

TEST_F(PsfTest, RefusesBrokenFiles) {
  Bytes truncated = psf2Font();
  // Cuts off the two bytes of U+0301 and the closing FF, so the last entry ends in the middle of
  // its sequence.
  truncated.resize(truncated.size() - 3);
  Bytes wide = psf2Font();
  wide[28] = 9;  // width
  Bytes no_table = psf2Font();
  no_table[12] = 0;  // flags
  Bytes overlong = psf2Font();
  // The table starts at 48, after 32 header bytes and two glyphs of 8. C1 81 would decode to 0x41,
  // which UTF-8 allows only as a single byte.
  overlong[48] = 0xC1;  // "A" written in two bytes
  overlong.insert(overlong.begin() + 49, 0x81);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  const Case cases[] = {
      {"not_psf", {'h', 'e', 'l', 'l', 'o'}, "not a PSF font"},
      {"truncated_table", truncated, "truncated Unicode table"},
      {"too_wide", wide, "unsupported glyph size"},
      {"no_table", no_table, "no Unicode table"},
      {"overlong_utf8", overlong, "bad UTF-8 in Unicode table"},
  };
  for (const Case& c : cases) {
    const std::string path = writeFont(c.name, c.bytes, false);
    psf::Font font;
    std::string error;
    EXPECT_FALSE(psf::loadFont(path, font, error)) << c.name;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
  }
  std::string error;
  psf::Font font;
  EXPECT_FALSE(psf::loadFont((scratch_ / "missing.psf").string(), font, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorvalent
