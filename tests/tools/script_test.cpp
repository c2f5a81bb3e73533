/*
 * Checks the reader of key scripts: which keys and times a text gives, and which message a faulty
 * one gets. Two tables drive most cases; valid scripts are turned by reads() into the bytes the
 * program would see, bad ones are matched against a line number and a piece of the message.
 * Separate tests cover the line stored in each event, scripts with several bad lines, the cap on
 * described errors, and a round trip through printScript. A script with a bad line is expected to
 * give no events at all, even for its good lines.
 */
#include "tools/replay/script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvalent::replay {
namespace {

// What the program reads for one scripted input: one byte for a character
// key, 0 and the scan code for a special key; "break" for Ctrl+Break.
struct Read {
  int64_t at_ms;
  std::vector<int> bytes;  // empty for a break

  // Lets EXPECT_EQ compare whole vectors of Read, time and bytes together.
  friend bool operator==(const Read&, const Read&) = default;
};

// GoogleTest finds this overload through the type's namespace and uses it in failure messages, so
// a break at 500 shows as "500:break".
void PrintTo(const Read& read, std::ostream* os) {
  *os << read.at_ms << ":";
  if (read.bytes.empty()) *os << "break";
  for (int b : read.bytes) *os << " " << b;
}

std::vector<Read> reads(const ParsedScript& script) {
  std::vector<Read> out;
  for (const ScriptEvent& e : script.events) {
    // Asked first, since a break would otherwise be taken for a character or a special key.
    if (e.isBreak) {
      out.push_back({e.at_ms, {}});
    } else if (e.key.ascii != 0) {
      // Ctrl+Q has ascii 17 and gives {17}, while Alt+W has scan code 17 and gives {0, 17}; the
      // leading 0 is what tells them apart.
      out.push_back({e.at_ms, {e.key.ascii}});
    } else {
      out.push_back({e.at_ms, {0, e.key.scan}});
    }
  }
  return out;
}

struct ValidCase {
  const char* label;
  const char* script;
  std::vector<Read> expected;
};

// Failures name the case by its label instead of dumping the bytes of the struct.
void PrintTo(const ValidCase& c, std::ostream* os) {
  *os << c.label;
}

class ValidScript : public testing::TestWithParam<ValidCase> {};

TEST_P(ValidScript, GivesTheKeysAtTheirTimes) {
  const ParsedScript script = parseScript(GetParam().script);
  ASSERT_TRUE(script.ok()) << script.errors.front();
  EXPECT_EQ(reads(script), GetParam().expected);
}

// Bytes from 0x80 up are code page 866, so the UTF-8 text "Яя№" gives 0x9F, 0xEF, 0xFC, and the
// escape \xfc gives that last byte directly. A relative time adds to the line before it: 100, +50,
// +0 gives 100, 150, 150. Several scripts end without a newline on purpose of the format: the last
// line counts all the same. A script of comments and blank lines is valid and empty.
const ValidCase kValidCases[] = {
    {"Enter", "0 Enter\n", {{0, {13}}}},
    {"QuotedText", "100 \"ab 1\"\n", {{100, {'a'}}, {100, {'b'}}, {100, {' '}}, {100, {'1'}}}},
    {"ControlKeysAndComment",
     "  250\tEsc Tab   Backspace # Esc ends a game\n",
     {{250, {27}}, {250, {9}}, {250, {8}}}},
    {"Arrows", "0 Up Down Left Right", {{0, {0, 72}}, {0, {0, 80}}, {0, {0, 75}}, {0, {0, 77}}}},
    {"EditingKeys",
     "0 Home End PgUp PgDn Insert Delete",
     {{0, {0, 71}}, {0, {0, 79}}, {0, {0, 73}}, {0, {0, 81}}, {0, {0, 82}}, {0, {0, 83}}}},
    {"FunctionKeys", "0 F1 F10 F12", {{0, {0, 59}}, {0, {0, 68}}, {0, {0, 134}}}},
    {"BareCharacters",
     "0 Space q Q 7 Shift+a Shift+1",
     {{0, {' '}}, {0, {'q'}}, {0, {'Q'}}, {0, {'7'}}, {0, {'A'}}, {0, {'!'}}}},
    {"Combinations", "0 Ctrl+Q Alt+W Shift+Tab", {{0, {17}}, {0, {0, 17}}, {0, {0, 15}}}},
    {"CtrlBreak", "0 \"1\"\n500 Ctrl+Break\n", {{0, {'1'}}, {500, {}}}},
    {"Escapes", R"(0 "a\"b\\c")", {{0, {'a'}}, {0, {'"'}}, {0, {'b'}}, {0, {'\\'}}, {0, {'c'}}}},
    {"HexEscape", R"(0 "\x01\xfc")", {{0, {1}}, {0, {0xFC}}}},
    {"Cyrillic", "0 \"Яя№\"", {{0, {0x9F}}, {0, {0xEF}}, {0, {0xFC}}}},
    {"HashInsideQuotes", "0 \"#1\" # a comment \"x\"", {{0, {'#'}}, {0, {'1'}}}},
    {"CommentRightAfterAKey", "0 Enter# no space needed", {{0, {13}}}},
    {"RelativeTimes", "100 a\n+50 b\n+0 c\n", {{100, {'a'}}, {150, {'b'}}, {150, {'c'}}}},
    {"EqualTimesKeepTheirOrder", "10 a\n10 b\n", {{10, {'a'}}, {10, {'b'}}}},
    {"CrLfAndByteOrderMark",
     "\xEF\xBB\xBF"
     "0 a\r\n5 Enter\r\n",
     {{0, {'a'}}, {5, {13}}}},
    {"BlankAndCommentLinesOnly", "\n# nothing\n   \n", {}},
};

// The label becomes part of the test's name, so it must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Script, ValidScript, testing::ValuesIn(kValidCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Script, EventsRememberTheirLine) {
  const ParsedScript script = parseScript("# keys\n\n0 a b\n+5 Enter\n");
  ASSERT_EQ(script.events.size(), 3u);
  EXPECT_EQ(script.events[0].line, 3);
  EXPECT_EQ(script.events[1].line, 3);
  EXPECT_EQ(script.events[2].line, 4);
}

struct BadCase {
  const char* label;
  const char* script;
  // Only a fragment is held here, so the wording around it can change without breaking the case.
  const char* error;  // the whole message starts with "line N: " and holds this
  int line;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.label;
}

class BadScript : public testing::TestWithParam<BadCase> {};

TEST_P(BadScript, IsReportedWithItsLineNumberAndGivesNoKeys) {
  const ParsedScript script = parseScript(GetParam().script);
  // A bad line gives one error, not one for each thing wrong after it.
  ASSERT_EQ(script.errors.size(), 1u);
  const std::string& error = script.errors.front();
  const std::string lineTag = "line " + std::to_string(GetParam().line) + ": ";
  EXPECT_EQ(error.substr(0, lineTag.size()), lineTag) << error;
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  // Holds also where a good line comes first, as "0 a" does in NegativeTime.
  EXPECT_TRUE(script.events.empty());
}

// The latest time allowed is 1000000000000 ms: 999999999999 + 2 is one past it. In
// RelativeOverflow the sum would not even fit an int64_t, so the limit has to be tested without
// relying on a wrapped result.
const BadCase kBadCases[] = {
    {"NotATime", "abc Enter", "is not a time", 1},
    {"NegativeTime", "0 a\n-5 b", "is not a time", 2},
    {"QuotedStringFirst", "\"x\" 5", "starts with its time", 1},
    {"TimeWithoutKeys", "0 a\n# c\n100   # nothing\n", "has no keys", 3},
    {"UnknownName", "100 Foo", "unknown key name 'Foo'", 1},
    {"WrongCaseName", "100 enter", "unknown key name 'enter'", 1},
    {"UnknownModifier", "100 Hyper+Q", "is not Ctrl, Alt or Shift", 1},
    {"ModifierTwice", "100 Ctrl+Ctrl+Q", "twice", 1},
    {"ModifierWithoutKey", "100 Ctrl+", "names no key", 1},
    {"WindowKey", "0 a\n100 Alt+Enter", "window's own key", 2},
    {"UnclosedQuote", "0 a\n100 \"abc", "no closing quote", 2},
    {"UnknownEscape", R"(100 "a\q")", "unknown escape", 1},
    {"ShortHexEscape", R"(100 "\x4")", "two hexadecimal digits", 1},
    {"NulEscape", R"(100 "\x00")", "not a key", 1},
    {"NotInCodePage", "100 \"€\"", "not in code page 866", 1},
    {"InvalidUtf8", "100 \"\xFF\"", "not valid UTF-8", 1},
    {"NoSpaceAfterQuote", "100 \"a\"b", "space must follow", 1},
    {"QuoteInsideName", "100 a\"b\"", "put a space before", 1},
    {"TimeGoesBack", "200 a\n\n100 b", "before the previous line's 200", 3},
    {"TooFar", "1000000000001 a", "too far", 1},
    {"RelativeTooFar", "999999999999 a\n+2 b", "too far", 2},
    {"RelativeOverflow", "1000000000000 a\n+9223372036854775807 b", "too far", 2},
    {"Pause", "5 Pause", "cannot use it", 1},
};

INSTANTIATE_TEST_SUITE_P(Script, BadScript, testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Script, EveryBadLineIsReported) {
  const ParsedScript script = parseScript("x\n0 a\n5 Nope\n10 b\n");
  ASSERT_EQ(script.errors.size(), 2u);
  EXPECT_EQ(script.errors[0].substr(0, 8), "line 1: ");
  EXPECT_EQ(script.errors[1].substr(0, 8), "line 3: ");
  EXPECT_TRUE(script.events.empty());
}

TEST(Script, OnlyTheFirstBadLinesAreDescribedAndAllAreCounted) {
  std::string text = "0 a\n";
  for (int i = 0; i < 30; ++i) text += "5 Nope\n";
  const ParsedScript script = parseScript(text);
  EXPECT_EQ(script.badLines, 30u);
  ASSERT_EQ(script.errors.size(), kMaxReportedErrors);
  EXPECT_EQ(script.errors.back().substr(0, 9), "line 21: ");
  EXPECT_TRUE(script.events.empty());
}

// Compares two parses rather than two texts, because the printed script may spell the same keys
// differently. The relative times come to 0, 500 and 1000 ms.
TEST(Script, PrintedBackParsesToTheSameKeys) {
  const ParsedScript script = parseScript(
      "0 Space \"Пётр \\\"q\\\" \\\\\" Enter Tab Backspace\n"
      "+500 Ctrl+Q Alt+W Shift+Tab F12 Up Ctrl+Left \"\\x01\\xFF\"\n"
      "+500 Ctrl+Break\n");
  ASSERT_TRUE(script.ok()) << script.errors.front();
  const std::string printed = printScript(script.events);
  const ParsedScript again = parseScript(printed);
  ASSERT_TRUE(again.ok()) << again.errors.front() << "\n" << printed;
  // Lines differ: the printed script has one per moment.
  auto withoutLines = [](std::vector<ScriptEvent> events) {
    // Works on a copy, so script.events keeps its line numbers.
    for (ScriptEvent& e : events) e.line = 0;
    return events;
  };
  EXPECT_EQ(withoutLines(again.events), withoutLines(script.events)) << printed;
}

}  // namespace
}  // namespace quorvalent::replay
