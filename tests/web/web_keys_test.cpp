/*
 * Checks how a browser's keydown event turns into a key of the PC, an action of the page or
 * nothing, and whether the browser is kept from acting on it. A table of events goes through
 * decideKeyDown in one loop, which compares the action, the key where there is one, and
 * preventDefault. Smaller tests cover what the table leaves out: the modifier and repeat flags of
 * the press, and the numbers hidUsageForCode gives for key codes.
 */
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvalent::web {
namespace {

using Kind = KeyAction;

// Designated initialisers must name these in the order declared here, so a new flag's place
// matters to the rows that use them.
struct Mods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool altGraph = false;
  bool repeat = false;
};

constexpr Mods kPlain{};
constexpr Mods kShift{.shift = true};
constexpr Mods kCtrl{.ctrl = true};
constexpr Mods kAlt{.alt = true};

struct Case {
  const char* code;
  const char* key;
  Mods mods;
  Kind kind;
  // Compared only when kind is kKey; the other rows leave it as {}.
  PcKey pc;
  // Independent of kind: a euro sign typed without a code gives kNone and is still kept from the
  // browser.
  bool preventDefault;
};

// The byte is in code page 866 for Cyrillic, so the letter ф is 0xE4, and Ctrl with a letter gives
// its place in the alphabet: Q is 17.
constexpr PcKey ch(uint8_t ascii) {
  return characterKey(ascii);
}
constexpr PcKey sp(uint8_t scan) {
  return specialKey(scan);
}

// Names the row in a failure message, since all rows share one test. Ctrl+Pause reads Pause /
// "Cancel" +Ctrl; the quotes keep the space bar's key value visible.
std::string describe(const Case& c) {
  std::string s = c.code;
  s += " / \"";
  s += c.key;
  s += "\"";
  if (c.mods.shift) s += " +Shift";
  if (c.mods.ctrl) s += " +Ctrl";
  if (c.mods.alt) s += " +Alt";
  if (c.mods.altGraph) s += " +AltGraph";
  if (c.mods.repeat) s += " (repeat)";
  return s;
}

// Each row is an event (code, key value, modifiers) and then what must come of it. Rows that
// differ in one column show what that column decides: KeyA with ф gives 0xE4 alone but 1 with
// Ctrl.
const Case kCases[] = {
    // Characters come from the layout, keys with Ctrl and Alt by position.
    {"KeyA", "a", kPlain, Kind::kKey, ch('a'), true},
    {"KeyA", "A", kShift, Kind::kKey, ch('A'), true},
    {"KeyA", "ф", kPlain, Kind::kKey, ch(0xE4), true},
    {"Semicolon", "ж", kPlain, Kind::kKey, ch(0xA6), true},
    {"Backquote", "ё", kPlain, Kind::kKey, ch(0xF1), true},
    {"KeyA", "ф", kCtrl, Kind::kKey, ch(1), true},
    {"KeyQ", "й", kCtrl, Kind::kKey, ch(17), true},
    {"KeyS", "s", kCtrl, Kind::kKey, ch(19), true},
    {"KeyW", "w", kAlt, Kind::kKey, sp(17), true},
    {"Digit5", "5", kPlain, Kind::kKey, ch('5'), true},
    {"Digit1", "!", kShift, Kind::kKey, ch('!'), true},
    {"Space", " ", kPlain, Kind::kKey, ch(' '), true},
    // Keys with codes of their own; the browser must not act on Tab or F5.
    {"Enter", "Enter", kPlain, Kind::kKey, ch(13), true},
    {"Escape", "Escape", kPlain, Kind::kKey, ch(27), true},
    {"Tab", "Tab", kPlain, Kind::kKey, ch(9), true},
    {"Tab", "Tab", kShift, Kind::kKey, sp(15), true},
    {"Backspace", "Backspace", kPlain, Kind::kKey, ch(8), true},
    {"F5", "F5", kPlain, Kind::kKey, sp(63), true},
    {"F11", "F11", kPlain, Kind::kKey, sp(133), true},
    {"ArrowUp", "ArrowUp", kPlain, Kind::kKey, sp(72), true},
    // The keypad: its key value shows NumLock, turned round by Shift.
    {"Numpad4", "4", kPlain, Kind::kKey, ch('4'), true},
    {"Numpad4", "ArrowLeft", kPlain, Kind::kKey, sp(75), true},
    {"Numpad4", "ArrowLeft", kShift, Kind::kKey, sp(75), true},
    {"Numpad4", "4", kShift, Kind::kKey, ch('4'), true},
    {"NumpadDecimal", ",", kPlain, Kind::kKey, ch(','), true},
    {"NumpadEnter", "Enter", kPlain, Kind::kKey, ch(13), true},
    // What the page does itself.
    {"Pause", "Pause", kPlain, Kind::kPause, {}, true},
    {"Pause", "Cancel", kCtrl, Kind::kBreak, {}, true},
    {"ScrollLock", "ScrollLock", kCtrl, Kind::kBreak, {}, true},
    {"Enter", "Enter", kAlt, Kind::kFullscreen, {}, true},
    {"NumpadEnter", "Enter", kAlt, Kind::kFullscreen, {}, true},
    {"Enter", "Enter", {.alt = true, .altGraph = true}, Kind::kNone, {}, false},
    {"PrintScreen", "PrintScreen", kPlain, Kind::kScreenshot, {}, true},
    // AltGr types its layout's character, though Ctrl and Alt come with it.
    {"KeyQ", "@", {.ctrl = true, .alt = true, .altGraph = true}, Kind::kKey, ch('@'), true},
    // Without a code, as on-screen keyboards send keys: characters as typed,
    // named keys and ASCII letters by their key values.
    {"", "П", kPlain, Kind::kKey, ch(0x8F), true},
    {"", "€", kPlain, Kind::kNone, {}, true},
    {"", "Pause", kPlain, Kind::kPause, {}, true},
    {"", "Enter", kPlain, Kind::kKey, ch(13), true},
    {"Unidentified", "F5", kPlain, Kind::kKey, sp(63), true},
    {"", "a", kCtrl, Kind::kKey, ch(1), true},
    {"", "q", kCtrl, Kind::kKey, ch(17), true},
    {"", "Q", kShift, Kind::kKey, ch('Q'), true},
    {"", "Shift", kShift, Kind::kNone, {}, false},
    // Left to the browser: what the game never reads.
    {"KeyA", "€", {.altGraph = true}, Kind::kNone, {}, true},
    {"Quote", "Dead", kPlain, Kind::kNone, {}, false},
    {"Digit1", "1", kCtrl, Kind::kNone, {}, false},
    {"ShiftLeft", "Shift", kShift, Kind::kNone, {}, false},
    {"ControlLeft", "Control", kCtrl, Kind::kNone, {}, false},
    {"MetaLeft", "Meta", kPlain, Kind::kNone, {}, false},
};

TEST(WebKeys, KeyDownGivesWhatThePcGave) {
  for (const Case& c : kCases) {
    // Filled by position, so the order must match KeyDown's own; two flags swapped would still
    // compile.
    KeyDown event{c.code,     c.key,           c.mods.shift, c.mods.ctrl,
                  c.mods.alt, c.mods.altGraph, c.mods.repeat};
    const KeyOutcome outcome = decideKeyDown(event);
    EXPECT_EQ(static_cast<int>(outcome.press.key.action), static_cast<int>(c.kind)) << describe(c);
    if (c.kind == Kind::kKey) {
      // Both halves are compared because one number can mean two keys: 17 is Ctrl+Q as a character
      // and Alt+W as a scan code.
      EXPECT_EQ(outcome.press.key.key.ascii, c.pc.ascii) << describe(c);
      EXPECT_EQ(outcome.press.key.key.scan, c.pc.scan) << describe(c);
    }
    EXPECT_EQ(outcome.preventDefault, c.preventDefault) << describe(c);
  }
}

// The flags after the key value are shift, then ctrl. Ctrl+1 gives kNone in the table just as a
// lone Shift does, so a caller cannot tell a modifier by the action and needs this flag.
TEST(WebKeys, OnlyModifiersAloneLeaveAPauseRunning) {
  EXPECT_TRUE(decideKeyDown({"ShiftRight", "Shift", true}).press.modifier);
  EXPECT_TRUE(decideKeyDown({"CapsLock", "CapsLock"}).press.modifier);
  EXPECT_TRUE(decideKeyDown({"", "Control", false, true}).press.modifier);
  // Gives nothing, but is still a key.
  EXPECT_FALSE(decideKeyDown({"Digit1", "1", false, true}).press.modifier);
  EXPECT_FALSE(decideKeyDown({"KeyA", "a"}).press.modifier);
}

TEST(WebKeys, TheGateHearsOfRepeats) {
  // A held Alt+Enter must not toggle again, nor a held Pause end its own halt.
  KeyDown held{"Enter", "Enter"};
  held.alt = true;
  held.repeat = true;
  EXPECT_TRUE(decideKeyDown(held).press.repeat);
  // With both flags cleared the same event is a first press of plain Enter, which must not count
  // as a repeat.
  held.alt = false;
  held.repeat = false;
  EXPECT_FALSE(decideKeyDown(held).press.repeat);
}

// Letters run on from 4, so Z is 4 + 25 = 29. Digits start with 1 at 30 and put 0 last, at 39, and
// the keypad does the same from 89 to 98. Codes that only resemble a key's, by a bare prefix, an
// extra letter or a small one, give 0.
TEST(WebKeys, CodesAreHidUsages) {
  struct {
    const char* code;
    int usage;
  } const cases[] = {
      {"KeyA", 4},           {"KeyZ", 29},           {"Digit1", 30},  {"Digit0", 39},
      {"Enter", 40},         {"Pause", 72},          {"Numpad1", 89}, {"Numpad0", 98},
      {"NumpadDecimal", 99}, {"IntlBackslash", 100}, {"Key", 0},      {"KeyAA", 0},
      {"Keya", 0},           {"Digit", 0},           {"", 0},         {"Unidentified", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(hidUsageForCode(c.code), c.usage) << c.code;
}

}  // namespace
}  // namespace quorvalent::web
