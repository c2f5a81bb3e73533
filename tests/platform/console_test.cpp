#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/framebuffer.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"

namespace quorvalent {
namespace {

using Keys = std::vector<PcKey>;

Keys typed(std::string_view cp866) {
  Keys keys;
  for (char c : cp866) keys.push_back(characterKey(static_cast<uint8_t>(c)));
  return keys;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Keys key(uint8_t ascii) {
  return {characterKey(ascii)};
}
Keys special(uint8_t scan) {
  return {specialKey(scan)};
}
Keys repeated(char c, int n) {
  return typed(std::string(static_cast<std::size_t>(n), c));
}

const Keys kEnter = key(kEnterKey);
const Keys kBackspace = key(kBackspaceKey);
const Keys kEscape = key(kEscapeKey);
const Keys kCtrlA = key(kCtrlAKey);
const Keys kCtrlD = key(kCtrlDKey);
const Keys kCtrlF = key(kCtrlFKey);
const Keys kCtrlS = key(kCtrlSKey);

struct LineCase {
  const char* name;
  Keys keys;  // the line typed, Enter included
  int max;
  std::string expected;
  std::string previous = "";  // a line typed and entered before, if any
};

std::vector<LineCase> lineCases() {
  return {
      {"Plain", typed("Ivan Petrov") + kEnter, 126, "Ivan Petrov"},
      {"EmptyLine", kEnter, 126, ""},
      {"BackspaceRemovesTheLastByte", typed("abx") + kBackspace + typed("c") + kEnter, 126, "abc"},
      {"CtrlSRemovesTheLastByte", typed("abx") + kCtrlS + typed("c") + kEnter, 126, "abc"},
      {"BackspaceOnAnEmptyLineDoesNothing", kBackspace + kBackspace + typed("a") + kEnter, 126,
       "a"},
      {"EscapeRemovesTheLine", typed("abc") + kEscape + typed("de") + kEnter, 126, "de"},
      {"CtrlARemovesTheLine", typed("abc") + kCtrlA + typed("de") + kEnter, 126, "de"},
      {"ControlBytesAreIgnored",
       typed("a") + key(9) + key(10) + key(26) + key(2) + key(17) + key(31) + typed("b") + kEnter,
       126, "ab"},
      // Their scan codes 'H', 'K', ';' and 'G' must not be typed either.
      {"SpecialKeysAreIgnored",
       typed("a") + special(72) + special(75) + special(59) + special(71) + typed("b") + kEnter,
       126, "ab"},
      {"HighBytesAreText", typed("\x88\xA2\xA0\xAD\x7F") + kEnter, 126, "\x88\xA2\xA0\xAD\x7F"},
      {"TheResultIsTheFirstMaxBytes", typed("Alexander") + kEnter, 7, "Alexand"},
      {"MaxZeroGivesNothing", typed("abc") + kEnter, 0, ""},
      {"NegativeMaxGivesNothing", typed("abc") + kEnter, -1, ""},
      {"MoreThan126BytesAreNotHeld", repeated('x', 130) + kEnter, 200, std::string(126, 'x')},
      {"AFullLineStillEdits", repeated('x', 127) + kBackspace + typed("yz") + kEnter, 200,
       std::string(125, 'x') + "y"},
      {"CtrlDCopiesOneByteOfThePreviousLine", kCtrlD + kCtrlD + kEnter, 126, "he", "hello"},
      {"CtrlDCopiesFromTheSamePosition", typed("ja") + kCtrlD + kEnter, 126, "jal", "hello"},
      {"CtrlDBeyondThePreviousLineDoesNothing", typed("longer") + kCtrlD + kEnter, 126, "longer",
       "hello"},
      {"CtrlFCopiesTheRest", typed("ja") + kCtrlF + kEnter, 126, "jallo", "hello"},
      {"CtrlFWithNoPreviousLine", kCtrlF + typed("a") + kEnter, 126, "a"},
      // The previous line is the whole line typed, not the part returned.
      {"ThePreviousLineIsNotCut", kCtrlF + kEnter, 126, "Alexander", "Alexander"},
  };
}

void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

class ReadLineEditing : public testing::TestWithParam<LineCase> {};

TEST_P(ReadLineEditing, GivesTheLine) {
  const LineCase& c = GetParam();
  HeadlessBackend backend;
  Platform platform(backend);
  if (!c.previous.empty()) {
    backend.scheduleText(0, c.previous);
    backend.scheduleKey(0, characterKey(13));
    // A short max must not shorten what Ctrl+D and Ctrl+F copy from.
    platform.readLine(3);
  }
  // One key a millisecond, as a typist would, so the queue never overflows.
  int64_t at_ms = 10;
  for (PcKey k : c.keys) backend.scheduleKey(at_ms++, k);
  EXPECT_EQ(std::string(platform.readLine(c.max).view()), c.expected);
  EXPECT_TRUE(backend.scriptDone());
}

INSTANTIATE_TEST_SUITE_P(Keys, ReadLineEditing, testing::ValuesIn(lineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadLine, DropsAScanCodeStillOwed) {
  HeadlessBackend backend;
  backend.scheduleKey(0, specialKey(72));  // 'H' once its 0 is read
  backend.scheduleText(0, "ab\r");
  Platform platform(backend);
  EXPECT_EQ(platform.readKey(), 0);
  EXPECT_EQ(std::string(platform.readLine(126).view()), "ab");
}

TEST(ReadLine, LeavesKeysAfterEnterQueued) {
  HeadlessBackend backend;
  backend.scheduleText(0, "a\rb");
  Platform platform(backend);
  EXPECT_EQ(std::string(platform.readLine(126).view()), "a");
  EXPECT_EQ(platform.readKey(), 'b');
}

// --- The echo on the graphics screen ---

constexpr int kCellW = 8;
constexpr int kCellH = 16;

// The cell's pixels, row by row.
std::vector<uint8_t> cellPixels(const FrameBuffer& fb, int column, int row) {
  std::vector<uint8_t> pixels;
  for (int y = 0; y < kCellH; ++y) {
    for (int x = 0; x < kCellW; ++x) {
      pixels.push_back(fb.pixel((column - 1) * kCellW + x, (row - 1) * kCellH + y));
    }
  }
  return pixels;
}

// The cell as a lone glyph in colour 7 on black paints it.
std::vector<uint8_t> expectedCell(uint8_t cp866) {
  FrameBuffer reference;
  reference.drawConsoleCell(0, 0, cp866, 7, 0);
  return cellPixels(reference, 1, 1);
}

const std::vector<uint8_t> kBlackCell(kCellW* kCellH, 0);

class Echo : public testing::Test {
 protected:
  Echo() {
    platform.InitGraph();
    // Something under the text, so that a cell is seen to be painted whole.
    platform.SetFillStyle(kSolidFill, 4);
    platform.Bar(0, 0, 639, 479);
  }

  HeadlessBackend backend;
  Platform platform{backend};
};

TEST_F(Echo, TheGlyphsOwnCellsArePaintedInColour7OnBlack) {
  const std::vector<uint8_t> a = expectedCell('A');
  // A glyph of the font, not an empty cell, in 7 and 0 only.
  ASSERT_NE(a, kBlackCell);
  for (uint8_t p : a) ASSERT_TRUE(p == 0 || p == 7);

  platform.setTextCursor(10, 3);
  backend.scheduleText(0, "A\x8F\r");
  platform.readLine(126);
  const FrameBuffer& fb = platform.frameBuffer();
  EXPECT_EQ(cellPixels(fb, 10, 3), a);
  EXPECT_EQ(cellPixels(fb, 11, 3), expectedCell(0x8F));
  EXPECT_EQ(fb.pixel(8 * 8 - 1, 2 * 16), 4);  // left of the text
  EXPECT_EQ(fb.pixel(12 * 8, 2 * 16), 4);     // right of it
  EXPECT_EQ(fb.pixel(9 * 8, 2 * 16 - 1), 4);  // above it
  EXPECT_EQ(fb.pixel(9 * 8, 3 * 16), 4);      // below it
}

TEST_F(Echo, EraseLeavesBlackCells) {
  platform.setTextCursor(1, 1);
  backend.scheduleText(0, "abc");
  backend.scheduleKey(0, characterKey(8));
  backend.scheduleText(0,
                       "\x1b"
                       "d\r");  // Escape, then d
  platform.readLine(126);
  const FrameBuffer& fb = platform.frameBuffer();
  EXPECT_EQ(cellPixels(fb, 1, 1), expectedCell('d'));
  EXPECT_EQ(cellPixels(fb, 2, 1), kBlackCell);
  EXPECT_EQ(cellPixels(fb, 3, 1), kBlackCell);
  EXPECT_EQ(fb.pixel(3 * 8, 0), 4);  // the cell never written
}

TEST_F(Echo, ALongLineWrapsAndBackspaceFollowsItBack) {
  platform.setTextCursor(78, 2);
  backend.scheduleText(0, "wxyz");
  backend.scheduleKey(0, characterKey(8));
  backend.scheduleKey(0, characterKey(8));
  backend.scheduleText(0, "Q\r");
  platform.readLine(126);
  const FrameBuffer& fb = platform.frameBuffer();
  EXPECT_EQ(cellPixels(fb, 78, 2), expectedCell('w'));
  EXPECT_EQ(cellPixels(fb, 79, 2), expectedCell('x'));
  EXPECT_EQ(cellPixels(fb, 80, 2), expectedCell('Q'));
  EXPECT_EQ(cellPixels(fb, 1, 3), kBlackCell);
}

TEST_F(Echo, EnterMovesToTheStartOfTheNextRow) {
  platform.setTextCursor(30, 5);
  backend.scheduleText(0, "ab\rc\r");
  platform.readLine(126);
  platform.readLine(126);
  EXPECT_EQ(cellPixels(platform.frameBuffer(), 1, 6), expectedCell('c'));
}

TEST_F(Echo, ControlAndSpecialKeysDrawNothing) {
  platform.setTextCursor(1, 1);
  backend.scheduleKey(0, characterKey(9));
  backend.scheduleKey(0, specialKey(72));
  backend.scheduleText(0, "\r");
  platform.readLine(126);
  EXPECT_EQ(platform.frameBuffer().pixel(0, 0), 4);
}

// --- Ctrl+Break ---

struct BreakCase {
  const char* name;
  std::function<void(Platform&)> run;
  // Whether the call waits for the break at 700 ms; otherwise the break came
  // at 20 ms, between two typed keys, before the call.
  bool waits;
};

const BreakCase kBreakCases[] = {
    {"ReadKey", [](Platform& p) { p.readKey(); }, false},
    {"ReadLine", [](Platform& p) { p.readLine(126); }, false},
    {"ConsoleWrite", [](Platform& p) { p.writeConsoleLine("Winner"); }, false},
    {"AWaitingReadKey", [](Platform& p) { p.readKey(); }, true},
    {"AWaitingReadLine", [](Platform& p) { p.readLine(126); }, true},
    // For a poll the break is a key waiting, read by the next readKey.
    {"APollThenReadKey",
     [](Platform& p) {
       EXPECT_FALSE(p.keyWaiting());
       EXPECT_TRUE(p.keyWaiting());  // the poll loop runs on to the break
       p.readKey();
     },
     true},
};

void PrintTo(const BreakCase& c, std::ostream* os) {
  *os << c.name;
}

class CtrlBreak : public testing::TestWithParam<BreakCase> {};

// "^C" ends the output and the run ends with 255, at once: a key typed
// before the break is never read.
TEST_P(CtrlBreak, EndsTheRunWith255) {
  const BreakCase& c = GetParam();
  HeadlessBackend backend;
  if (c.waits) {
    backend.scheduleBreak(700);
  } else {
    backend.scheduleKey(10, characterKey('a'));
    backend.scheduleBreak(20);
    backend.scheduleKey(30, characterKey('b'));
  }
  Platform platform(backend);
  if (!c.waits) {
    platform.delayMs(40);
    EXPECT_TRUE(platform.keyWaiting());
  }
  try {
    c.run(platform);
    FAIL() << "the run went on";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, 255);
  }
  EXPECT_EQ(backend.nowMs(), c.waits ? 700 : 40);
  EXPECT_EQ(backend.console(), "^C\r\n");
  EXPECT_FALSE(platform.keyWaiting());
}

INSTANTIATE_TEST_SUITE_P(During, CtrlBreak, testing::ValuesIn(kBreakCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Echo, CtrlBreakInReadLineWritesCaretCAtTheTextCursor) {
  platform.setTextCursor(5, 4);
  backend.scheduleText(0, "ab");
  backend.scheduleBreak(10);
  EXPECT_THROW(platform.readLine(126), ProgramExit);
  const FrameBuffer& fb = platform.frameBuffer();
  EXPECT_EQ(cellPixels(fb, 5, 4), expectedCell('a'));
  EXPECT_EQ(cellPixels(fb, 7, 4), expectedCell('^'));
  EXPECT_EQ(cellPixels(fb, 8, 4), expectedCell('C'));
  EXPECT_EQ(backend.console(), "^C\r\n");
}

}  // namespace
}  // namespace quorvalent
