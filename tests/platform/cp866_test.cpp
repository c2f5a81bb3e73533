/*
 * Checks the conversions between CP866 bytes, Unicode code points and UTF-8 strings, in both
 * directions. Tables pin chosen bytes and strings, and a loop over all 256 byte values shows that
 * none is lost on the way to Unicode and back. The other tests cover input without a counterpart:
 * a single code point gives -1, while a UTF-8 string just loses the part that cannot be converted.
 */
#include "platform/base/cp866.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvalent {
namespace {

struct CodeCase {
  uint8_t byte;
  char32_t code_point;
};

TEST(Cp866Test, BytesToCodePoints) {
  const CodeCase cases[] = {
      {'A', U'A'},       {' ', U' '},       {0x00, 0x0000},    {0x1B, 0x001B},
      {0x7F, U'\u2302'}, {0x80, U'\u0410'}, {0x86, U'\u0416'}, {0xAF, U'\u043F'},
      {0xB0, U'\u2591'}, {0xC9, U'\u2554'}, {0xE0, U'\u0440'}, {0xEF, U'\u044F'},
      {0xF0, U'\u0401'}, {0xF1, U'\u0451'}, {0xFC, U'\u2116'}, {0xFF, U'\u00A0'},
  };
  for (const CodeCase& c : cases) {
    // The cast to int makes the message show a number; a uint8_t would print as a character.
    EXPECT_EQ(cp866ToUnicode(c.byte), c.code_point) << "byte " << int(c.byte);
    EXPECT_EQ(unicodeToCp866(c.code_point), c.byte) << "byte " << int(c.byte);
  }
}

TEST(Cp866Test, EveryByteRoundTrips) {
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(unicodeToCp866(cp866ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
}

TEST(Cp866Test, AsciiControlsStandForThemselves) {
  // Two code points give this byte: U+007F here and the house sign U+2302 in the table above. The
  // byte itself converts back only to U+2302.
  EXPECT_EQ(unicodeToCp866(0x7F), 0x7F);  // Ctrl+Backspace
  EXPECT_EQ(unicodeToCp866(0x08), 0x08);
  EXPECT_EQ(unicodeToCp866(0x0D), 0x0D);
}

TEST(Cp866Test, CharactersOutsideTheCodePage) {
  for (char32_t cp : {U'\u00E9', U'\u20AC', U'\u0490', U'\U0001F600', char32_t{0x110000}}) {
    EXPECT_EQ(unicodeToCp866(cp), -1) << std::hex << uint32_t(cp);
  }
}

struct Utf8Case {
  const char* name;
  std::string utf8;
  std::string cp866;
};

TEST(Cp866Test, Utf8BothWays) {
  const Utf8Case cases[] = {
      {"CyrillicName", "Пётр", "\x8F\xF1\xE2\xE0"},
      {"Prompt", "Игрок №1",
       "\x88\xA3\xE0\xAE\xAA \xFC"
       "1"},
      {"HouseSign", "⌂", "\x7F"},
      {"Box", "╔═╗", "\xC9\xCD\xBB"},
      {"Ascii", "Tennis 15:0", "Tennis 15:0"},
  };
  for (const Utf8Case& c : cases) {
    EXPECT_EQ(cp866FromUtf8(c.utf8), c.cp866) << c.name;
    EXPECT_EQ(utf8FromCp866(c.cp866), c.utf8) << c.name;
  }
}

TEST(Cp866Test, Utf8WithoutCp866FormIsDropped) {
  // Literals are split after a hex escape because a following b would be read as another hex
  // digit. The overlong C0 AF would decode to '/', and F4 90 80 80 to 0x110000, one past the last
  // code point.
  const Utf8Case cases[] = {
      {"MissingCharacters", "café €5 😀", "caf 5 "},
      {"StrayContinuation",
       "a\x80"
       "b",
       "ab"},
      {"InvalidLead",
       "a\xFF"
       "b",
       "ab"},
      {"Overlong",
       "a\xC0\xAF"
       "b",
       "ab"},
      {"Surrogate",
       "a\xED\xA0\x80"
       "b",
       "ab"},
      {"BeyondUnicode",
       "a\xF4\x90\x80\x80"
       "b",
       "ab"},
      {"TruncatedAtEnd", "ab\xD0", "ab"},
      {"TruncatedBeforeAscii",
       "\xD0"
       "b",
       "b"},
  };
  for (const Utf8Case& c : cases) EXPECT_EQ(cp866FromUtf8(c.utf8), c.cp866) << c.name;
}

}  // namespace
}  // namespace quorvalent
