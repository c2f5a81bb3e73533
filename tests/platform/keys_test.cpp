#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/backend.h"
#include "platform/base/key_translation.h"
#include "platform/facade/keyboard.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "tests/support/translated_keys.h"

namespace quorvalent {
namespace {

using namespace test_support;

// The usage is a plain int, so the table can also hold values no keyboard sends, such as -1 and
// 100000.
struct KeyCase {
  int usage;
  KeyMods mods;
  TranslatedKey expected;
};

// Takes capitals only. HID numbers the letters in alphabetical order, so Q is kA + 16.
int letter(char c) {
  return hid::kA + (c - 'A');
}
// HID places keypad 0 after keypad 9, so zero cannot come from the formula: keypad(7) is kKeypad1
// + 6, while keypad(0) needs its own constant.
int keypad(int digit) {
  return digit == 0 ? hid::kKeypad0 : hid::kKeypad1 + digit - 1;
}

// Every letter by position, from the keyboard's rows: Ctrl gives its place in
// the alphabet, Alt its scan code.
std::vector<KeyCase> letterCases() {
  std::vector<KeyCase> cases;
  const struct {
    std::string_view letters;
    uint8_t firstScan;
  } rows[] = {{"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}};
  // Scan codes run on along a row of keys, so the first code and the index are enough. W, at index
  // 1 of the first row, has Alt code 16 + 1 = 17, and its Ctrl code is its place in the alphabet,
  // 23. Shift makes no difference to the Ctrl code.
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.letters.size(); ++i) {
      const char c = row.letters[i];
      cases.push_back({letter(c), kPlain, text()});
      cases.push_back({letter(c), kShift, text()});
      cases.push_back({letter(c), kCtrl, ch(static_cast<uint8_t>(c - 'A' + 1))});
      cases.push_back({letter(c), kCtrlShift, ch(static_cast<uint8_t>(c - 'A' + 1))});
      cases.push_back({letter(c), kAlt, sp(static_cast<uint8_t>(row.firstScan + i))});
    }
  }
  return cases;
}

// F1 to F10 form four unbroken runs: plain 59 to 68, Shift 84 to 93, Ctrl 94 to 103 and Alt 104 to
// 113. F11 and F12 do not continue them (plain F11 is 133), so they are among the fixed cases.
std::vector<KeyCase> functionKeyCases() {
  std::vector<KeyCase> cases;
  for (int i = 0; i < 10; ++i) {
    const auto n = static_cast<uint8_t>(i);
    cases.push_back({hid::kF1 + i, kPlain, sp(59 + n)});
    cases.push_back({hid::kF1 + i, kShift, sp(84 + n)});
    cases.push_back({hid::kF1 + i, kCtrl, sp(94 + n)});
    cases.push_back({hid::kF1 + i, kAlt, sp(104 + n)});
  }
  return cases;
}

std::vector<KeyCase> digitRowCases() {
  std::vector<KeyCase> cases;
  // Alt+1 .. Alt+9, Alt+0, Alt+-, Alt+= run on from 120.
  const int usages[] = {hid::k1,     hid::k1 + 1, hid::k1 + 2, hid::k1 + 3,
                        hid::k1 + 4, hid::k1 + 5, hid::k1 + 6, hid::k1 + 7,
                        hid::k1 + 8, hid::k0,     hid::kMinus, hid::kEquals};
  // The array's order carries the meaning: 0 comes after 9, as on the keyboard, so Alt+0 is 120 +
  // 9 = 129, Alt+- is 130 and Alt+= is 131. Ctrl is left to the fixed cases, as only some of these
  // keys have a code with it.
  for (int i = 0; i < 12; ++i) {
    cases.push_back({usages[i], kPlain, text()});
    cases.push_back({usages[i], kShift, text()});
    cases.push_back({usages[i], kAlt, sp(static_cast<uint8_t>(120 + i))});
  }
  return cases;
}

const KeyCase kFixedCases[] = {
    // Keys with a character code.
    {hid::kEnter, kPlain, ch(13)},
    {hid::kEnter, kShift, ch(13)},
    {hid::kEnter, kCtrl, ch(10)},
    {hid::kEscape, kPlain, ch(27)},
    {hid::kBackspace, kPlain, ch(8)},
    {hid::kBackspace, kCtrl, ch(127)},
    {hid::kTab, kPlain, ch(9)},
    {hid::kTab, kShift, sp(15)},
    {hid::kSpace, kPlain, text()},
    {hid::kSpace, kShift, text()},
    {hid::kSpace, kCtrl, ch(' ')},
    // Punctuation types text; with Ctrl only the PC's few control codes.
    {hid::kMinus, kCtrl, ch(31)},
    {hid::k1 + 1, kCtrl, sp(3)},
    {hid::k1 + 5, kCtrl, ch(30)},
    {hid::k1, kCtrl, none()},
    {47, kPlain, text()},
    {47, kCtrl, ch(27)},
    {56, kShift, text()},
    {56, kCtrl, none()},
    {100, kPlain, text()},  // ISO layouts' extra key
    {135, kShift, text()},  // Japanese layouts' extra keys
    {133, kNum, text()},    // keypad comma
    // Alt wins over Ctrl, as on the PC.
    {letter('Q'), kCtrlAlt, sp(16)},
    // F11, F12.
    {hid::kF1 + 10, kPlain, sp(133)},
    {hid::kF1 + 11, kPlain, sp(134)},
    {hid::kF1 + 10, kShift, sp(135)},
    {hid::kF1 + 11, kAlt, sp(140)},
    // The navigation block, with and without Shift, and Ctrl.
    {hid::kHome, kPlain, sp(71)},
    {hid::kUp, kPlain, sp(72)},
    {hid::kPageUp, kPlain, sp(73)},
    {hid::kLeft, kPlain, sp(75)},
    {hid::kRight, kPlain, sp(77)},
    {hid::kEnd, kPlain, sp(79)},
    {hid::kDown, kPlain, sp(80)},
    {hid::kPageDown, kPlain, sp(81)},
    {hid::kInsert, kPlain, sp(82)},
    {hid::kDelete, kPlain, sp(83)},
    {hid::kUp, kShift, sp(72)},
    {hid::kDelete, kShiftNum, sp(83)},
    {hid::kLeft, kCtrl, sp(115)},
    {hid::kRight, kCtrl, sp(116)},
    {hid::kEnd, kCtrl, sp(117)},
    {hid::kPageDown, kCtrl, sp(118)},
    {hid::kHome, kCtrl, sp(119)},
    {hid::kPageUp, kCtrl, sp(132)},
    {hid::kUp, kCtrl, none()},
    // The keypad: NumLock on types digits, off gives navigation; Shift
    // inverts NumLock; 5 without NumLock gives nothing.
    {keypad(7), kPlain, sp(71)},
    {keypad(8), kPlain, sp(72)},
    {keypad(9), kPlain, sp(73)},
    {keypad(4), kPlain, sp(75)},
    {keypad(5), kPlain, none()},
    {keypad(6), kPlain, sp(77)},
    {keypad(1), kPlain, sp(79)},
    {keypad(2), kPlain, sp(80)},
    {keypad(3), kPlain, sp(81)},
    {keypad(0), kPlain, sp(82)},
    {hid::kKeypadPeriod, kPlain, sp(83)},
    {keypad(7), kNum, text()},
    {keypad(5), kNum, text()},
    {keypad(0), kNum, text()},
    {hid::kKeypadPeriod, kNum, text()},
    {keypad(8), kShiftNum, sp(72)},
    {keypad(8), kShift, text()},
    {keypad(4), kCtrl, sp(115)},
    {keypad(4), kCtrlNum, sp(115)},
    {keypad(7), kAlt, none()},
    {hid::kKeypadDivide, kPlain, text()},
    {hid::kKeypadMultiply, kNum, text()},
    {hid::kKeypadMinus, kPlain, text()},
    {hid::kKeypadPlus, kNum, text()},
    {hid::kKeypadEnter, kPlain, ch(13)},
    {hid::kKeypadEnter, kNum, ch(13)},
    // Pause and Break.
    {hid::kPause, kPlain, pauseKey()},
    {hid::kPause, kCtrl, breakKey()},
    {hid::kScrollLock, kCtrl, breakKey()},
    {hid::kScrollLock, kPlain, none()},
    // The window's own keys: Alt+Enter (either Enter, Alt outranking Ctrl),
    // PrintScreen with anything held, Alt+/ (which gave the PC nothing).
    {hid::kEnter, kAlt, fullscreen()},
    {hid::kKeypadEnter, kAlt, fullscreen()},
    {hid::kEnter, kCtrlAlt, fullscreen()},
    {hid::kPrintScreen, kPlain, screenshot()},
    {hid::kPrintScreen, kCtrlAlt, screenshot()},
    {hid::kPrintScreen, kShift, screenshot()},
    {56, kAlt, hints()},
    {56, kCtrlAlt, hints()},
    // Nothing: modifiers alone, the lock keys, keys the PC lacked, and usages
    // outside the table.
    {224, kCtrl, none()},   // left Ctrl
    {225, kShift, none()},  // left Shift
    {226, kAlt, none()},    // left Alt
    {229, kShift, none()},  // right Shift
    {231, kPlain, none()},  // right GUI
    {57, kPlain, none()},   // CapsLock
    {83, kNum, none()},     // NumLock
    {hid::kEscape, kAlt, none()},
    {hid::kTab, kCtrl, none()},
    {104, kPlain, none()},  // F13
    {0, kPlain, none()},
    {-1, kPlain, none()},
    {256, kPlain, none()},
    {100000, kCtrl, none()},
};

std::vector<KeyCase> allCases() {
  std::vector<KeyCase> cases(std::begin(kFixedCases), std::end(kFixedCases));
  // Adds 130 letter cases, 40 for the function keys and 36 for the digit row to the fixed ones.
  for (auto more : {letterCases(), functionKeyCases(), digitRowCases()}) {
    cases.insert(cases.end(), more.begin(), more.end());
  }
  return cases;
}

TEST(KeyTranslation, GivesThePcCodes) {
  for (const KeyCase& c : allCases()) {
    const TranslatedKey got = translateKeyDown(c.usage, c.mods);
    // Both sides are compared as text, so a failure shows readable keys. All rows share this one
    // test, and EXPECT lets the loop go on, so one run lists every wrong row.
    EXPECT_EQ(describe(got), describe(c.expected))
        << "usage " << c.usage << " with " << modsName(c.mods);
  }
}

// --- The queue ---

std::vector<int> drain(KeyQueue& queue) {
  // Empties the queue. The result can be longer than the number of keys, because a special key
  // adds a zero and then its scan code.
  std::vector<int> bytes;
  while (queue.hasByte()) bytes.push_back(queue.popByte());
  return bytes;
}

TEST(KeyQueue, HoldsFifteenKeysAndDropsTheSixteenth) {
  KeyQueue queue;
  for (uint8_t i = 0; i < 15; ++i) EXPECT_TRUE(queue.push(characterKey('a' + i)));
  // A full queue refuses the new key and keeps the old ones: z is missing from what is read below,
  // and a is still first.
  EXPECT_FALSE(queue.push(characterKey('z')));
  std::vector<int> expected;
  for (int i = 0; i < 15; ++i) expected.push_back('a' + i);
  EXPECT_EQ(drain(queue), expected);
}

TEST(KeyQueue, ASpecialKeyTakesOnePlaceAndReadsAsTwoBytes) {
  KeyQueue queue;
  for (int i = 0; i < 14; ++i) ASSERT_TRUE(queue.push(characterKey('x')));
  // This is the fifteenth key, so it fills the last place and the next push is refused. Reading
  // then gives 14 + 2 = 16 bytes, with the zero at index 14 and the scan code at 15.
  EXPECT_TRUE(queue.push(specialKey(72)));
  EXPECT_FALSE(queue.push(specialKey(80)));
  const std::vector<int> bytes = drain(queue);
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[14], 0);
  EXPECT_EQ(bytes[15], 72);
}

TEST(KeyQueue, AReadMakesRoomAndOrderSurvivesWrapping) {
  KeyQueue queue;
  std::vector<int> expected, got;
  // Starts at 1 because a zero byte is what a special key reads as first.
  uint8_t next = 1;
  // Keep it nearly full while 40 keys pass through.
  for (int i = 0; i < 14; ++i) queue.push(characterKey(next++));
  // Each round fills the fifteenth place, has one push refused and reads one key, which leaves 14.
  // With next running from 15 to 40 there are 26 rounds, which read 1 to 26; the drain afterwards
  // gives 27 to 40. The refused 200 must not turn up anywhere.
  while (next <= 40) {
    EXPECT_TRUE(queue.push(characterKey(next++)));
    EXPECT_FALSE(queue.push(characterKey(200)));
    got.push_back(queue.popByte());
  }
  for (int b : drain(queue)) got.push_back(b);
  for (int i = 1; i <= 40; ++i) expected.push_back(i);
  EXPECT_EQ(got, expected);
}

TEST(KeyQueue, TheOwedScanCodeCountsAsAByteButNotAsAPlace) {
  KeyQueue queue;
  queue.push(specialKey(75));
  // Reading the zero already frees the key's place, so the size drops to 0 while the scan code is
  // still owed. A check for waiting input therefore has to use hasByte and not size.
  EXPECT_EQ(queue.popByte(), 0);
  EXPECT_EQ(queue.size(), 0u);
  EXPECT_TRUE(queue.hasByte());
  queue.dropPendingScan();
  EXPECT_FALSE(queue.hasByte());
}

TEST(KeyQueue, ClearDropsKeysAndTheOwedScanCode) {
  KeyQueue queue;
  queue.push(specialKey(75));
  queue.push(characterKey('a'));
  EXPECT_EQ(queue.popByte(), 0);
  // At this point the queue owes scan code 75 and still holds a. If clear dropped only the stored
  // keys, the 75 would come out ahead of b in the drain below.
  queue.clear();
  EXPECT_FALSE(queue.hasByte());
  EXPECT_TRUE(queue.push(characterKey('b')));
  EXPECT_EQ(drain(queue), std::vector<int>{'b'});
}

TEST(PlatformKeys, KeysTypedAheadBeyondFifteenAreLost) {
  HeadlessBackend backend;
  backend.scheduleText(100, "abcdefghijklmnopq");  // 17 keys
  backend.scheduleKey(900, characterKey('!'));
  Platform platform(backend);
  // All 17 keys arrive at 100, before the game reads any, so p and q find the queue full.
  platform.delayMs(500);
  // The clock test in the loop keeps the key due at 900 out of this string, should a poll ever
  // skip ahead to it. The read after the loop then shows that the queue takes keys again once it
  // has been emptied.
  std::string read;
  while (platform.keyWaiting() && backend.nowMs() == 500) read += char(platform.readKey());
  EXPECT_EQ(read, "abcdefghijklmno");
  EXPECT_EQ(platform.readKey(), '!');
}

TEST(PlatformKeys, AnArrowEndsAWaitWithZeroAndItsScanCodeFollowsAtOnce) {
  HeadlessBackend backend;
  backend.scheduleKey(1000, specialKey(72));
  Platform platform(backend);
  EXPECT_EQ(platform.readKey(), 0);
  EXPECT_EQ(backend.nowMs(), 1000);
  // The owed scan code counts as waiting input, so neither this check nor the read after it has to
  // wait, and the clock stays at 1000.
  EXPECT_TRUE(platform.keyWaiting());
  EXPECT_EQ(platform.readKey(), 72);
  EXPECT_EQ(backend.nowMs(), 1000);
  EXPECT_FALSE(platform.keyWaiting());
}

// A backend whose clock stands still and that hands over one key as a delay
// begins, as a real event pump can within one millisecond; a wait without a
// deadline is counted and brings nothing.
class StillClockBackend final : public Backend {
 public:
  bool openScreen(std::string&) override { return true; }
  void closeScreen() override {}
  void present(const FrameBuffer&) override {}
  bool wait(int64_t deadline_ms, InputSink& sink) override {
    if (deadline_ms == kNoDeadline) ++idles;
    if (deadline_ms != kNoWait || sink.queueCounts().looking) return false;
    sink.keyPressed(next);
    return true;
  }
  int64_t nowMs() override { return 0; }
  void setTone(int) override {}
  uint64_t clockSeed() override { return 1; }
  void writeConsole(std::string_view) override {}
  void writeError(std::string_view) override {}

  PcKey next = characterKey('k');
  int idles = 0;
};

TEST(PlatformKeys, APollNeverWaitsWhenAKeyIsQueued) {
  StillClockBackend backend;
  Platform platform(backend);
  // The first empty poll. The clock reads 0 throughout, so time cannot show that anything happened
  // before the next poll; that one has to find the queued key without calling idle.
  EXPECT_FALSE(platform.keyWaiting());
  platform.delayMs(0);  // a key arrives, no time passes
  EXPECT_TRUE(platform.keyWaiting());
  EXPECT_EQ(backend.idles, 0);
  EXPECT_EQ(platform.readKey(), 'k');
  // An empty poll after an empty one is a wait loop and may wait.
  EXPECT_FALSE(platform.keyWaiting());
  EXPECT_FALSE(platform.keyWaiting());
  EXPECT_EQ(backend.idles, 1);
}

}  // namespace
}  // namespace quorvalent
