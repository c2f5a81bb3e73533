/*
 * Checks printable() on one table of byte strings, each row run as its own GoogleTest case named
 * by its label, so labels must be unique and made of letters, digits or underscores.
 */
#include "platform/base/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvalent {
namespace {

struct PrintableCase {
  const char* label;
  std::string bytes;
  std::string shown;
};

void PrintTo(const PrintableCase& c, std::ostream* os) {
  *os << c.label;
}

class Printable : public testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, ShowsControlBytesEscaped) {
  EXPECT_EQ(printable(GetParam().bytes), GetParam().shown);
}

// The explicit length 8 keeps the bytes after the embedded NUL. The C1 literal is split because
// \x9b followed directly by 2 would read as one longer hex escape.
const PrintableCase kPrintableCases[] = {
    {"PlainText", "line 3: unknown key name 'Entr'", "line 3: unknown key name 'Entr'"},
    {"UnicodePassesThrough", "Аня \\ \"№\"", "Аня \\ \"№\""},
    {"TitleAndClear", "\x1b]0;X\x07\x1b[2J", "\\x1B]0;X\\x07\\x1B[2J"},
    {"NewlineTabNulAndDel", std::string("a\nb\tc\0d\x7f", 8), "a\\x0Ab\\x09c\\x00d\\x7F"},
    {"C1ControlsInUtf8",
     "\xc2\x9b"
     "2J\xc2\x85",
     "\\xC2\\x9B2J\\xC2\\x85"},
    {"FirstPrintableAfterC1", "\xc2\xa0", "\xc2\xa0"},
    {"BytesThatAreNotUtf8", "\x9b\xff\xc3", "\\x9B\\xFF\\xC3"},
    {"AnOverlongSlash", "\xc0\xaf", "\\xC0\\xAF"},
};

INSTANTIATE_TEST_SUITE_P(Messages, Printable, testing::ValuesIn(kPrintableCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quorvalent
