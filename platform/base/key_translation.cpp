// Key presses to the bytes the PC's BIOS delivered, by physical key.
#include "platform/base/key_translation.h"

#include <array>
#include <cstddef>

namespace quorvalent {
namespace {

// What one key gives under one modifier.
struct Code {
  KeyAction action = KeyAction::kNone;
  PcKey key{};
};

constexpr Code N{};                      // nothing
constexpr Code T{KeyAction::kText, {}};  // the layout's character, from text input
constexpr Code kPauseCode{KeyAction::kPause, {}};
constexpr Code kBreakCode{KeyAction::kBreak, {}};
constexpr Code kFullscreenCode{KeyAction::kFullscreen, {}};
constexpr Code kScreenshotCode{KeyAction::kScreenshot, {}};
constexpr Code kHintsCode{KeyAction::kHints, {}};
constexpr Code C(uint8_t ascii) {
  return {KeyAction::kKey, characterKey(ascii)};
}
constexpr Code S(uint8_t scan) {
  return {KeyAction::kKey, specialKey(scan)};
}

// Modifiers rank as the BIOS ranked them: Alt over Ctrl over Shift.
struct Row {
  int usage;
  Code plain, shift, ctrl, alt;
  // Keypad digits and period: text when NumLock is on, or off with Shift held;
  // otherwise `plain`.
  bool numpad = false;
};

constexpr Row kRows[] = {
    // Letters: A..Z are usages 4..29; the scan codes follow the QWERTY rows.
    {hid::kA + 0, T, T, C(1), S(30)},
    {hid::kA + 1, T, T, C(2), S(48)},
    {hid::kA + 2, T, T, C(3), S(46)},
    {hid::kA + 3, T, T, C(4), S(32)},
    {hid::kA + 4, T, T, C(5), S(18)},
    {hid::kA + 5, T, T, C(6), S(33)},
    {hid::kA + 6, T, T, C(7), S(34)},
    {hid::kA + 7, T, T, C(8), S(35)},
    {hid::kA + 8, T, T, C(9), S(23)},
    {hid::kA + 9, T, T, C(10), S(36)},
    {hid::kA + 10, T, T, C(11), S(37)},
    {hid::kA + 11, T, T, C(12), S(38)},
    {hid::kA + 12, T, T, C(13), S(50)},
    {hid::kA + 13, T, T, C(14), S(49)},
    {hid::kA + 14, T, T, C(15), S(24)},
    {hid::kA + 15, T, T, C(16), S(25)},
    {hid::kA + 16, T, T, C(17), S(16)},
    {hid::kA + 17, T, T, C(18), S(19)},
    {hid::kA + 18, T, T, C(19), S(31)},
    {hid::kA + 19, T, T, C(20), S(20)},
    {hid::kA + 20, T, T, C(21), S(22)},
    {hid::kA + 21, T, T, C(22), S(47)},
    {hid::kA + 22, T, T, C(23), S(17)},
    {hid::kA + 23, T, T, C(24), S(45)},
    {hid::kA + 24, T, T, C(25), S(21)},
    {hid::kA + 25, T, T, C(26), S(44)},

    // The digit row: 1..9 are usages 30..38, 0 is 39. Ctrl+2 and Ctrl+6 gave
    // NUL and RS.
    {hid::k1 + 0, T, T, N, S(120)},
    {hid::k1 + 1, T, T, S(3), S(121)},
    {hid::k1 + 2, T, T, N, S(122)},
    {hid::k1 + 3, T, T, N, S(123)},
    {hid::k1 + 4, T, T, N, S(124)},
    {hid::k1 + 5, T, T, C(30), S(125)},
    {hid::k1 + 6, T, T, N, S(126)},
    {hid::k1 + 7, T, T, N, S(127)},
    {hid::k1 + 8, T, T, N, S(128)},
    {hid::k0, T, T, N, S(129)},
    {hid::kMinus, T, T, C(31), S(130)},
    {hid::kEquals, T, T, N, S(131)},

    // Alt+Enter is the window's: fullscreen on or off.
    {hid::kEnter, C(kEnterKey), C(kEnterKey), C(10), kFullscreenCode},
    {hid::kEscape, C(kEscapeKey), C(kEscapeKey), C(kEscapeKey), N},
    {hid::kBackspace, C(kBackspaceKey), C(kBackspaceKey), C(127), N},
    {hid::kTab, C(kTabKey), S(15), N, N},
    // Held Ctrl or Alt suppresses text input, so those spaces are keys.
    {hid::kSpace, T, T, C(32), C(32)},

    // Punctuation: [ ] \ ; ' ` , . /, the extra key of ISO layouts and the
    // two of Japanese ones.
    {47, T, T, C(27), N},
    {48, T, T, C(29), N},
    {49, T, T, C(28), N},
    {50, T, T, N, N},
    {51, T, T, N, N},
    {52, T, T, N, N},
    {53, T, T, N, N},
    {54, T, T, N, N},
    {55, T, T, N, N},
    // Alt+/ (the PC gave nothing for it) is the window's: its keys shown or hidden.
    {56, T, T, N, kHintsCode},
    {100, T, T, N, N},
    {135, T, T, N, N},
    {137, T, T, N, N},

    // Function keys.
    {hid::kF1 + 0, S(59), S(84), S(94), S(104)},
    {hid::kF1 + 1, S(60), S(85), S(95), S(105)},
    {hid::kF1 + 2, S(61), S(86), S(96), S(106)},
    {hid::kF1 + 3, S(62), S(87), S(97), S(107)},
    {hid::kF1 + 4, S(63), S(88), S(98), S(108)},
    {hid::kF1 + 5, S(64), S(89), S(99), S(109)},
    {hid::kF1 + 6, S(65), S(90), S(100), S(110)},
    {hid::kF1 + 7, S(66), S(91), S(101), S(111)},
    {hid::kF1 + 8, S(67), S(92), S(102), S(112)},
    {hid::kF1 + 9, S(68), S(93), S(103), S(113)},
    {hid::kF1 + 10, S(133), S(135), S(137), S(139)},
    {hid::kF1 + 11, S(134), S(136), S(138), S(140)},

    // Pause halts until a key; with Ctrl it is Break, as is Ctrl+ScrollLock,
    // where the old keyboards had Break.
    {hid::kPause, kPauseCode, kPauseCode, kBreakCode, kPauseCode},
    {hid::kScrollLock, N, N, kBreakCode, N},
    // PrintScreen is the window's, with any modifier: the screen as a picture.
    {hid::kPrintScreen, kScreenshotCode, kScreenshotCode, kScreenshotCode, kScreenshotCode},

    // The navigation block.
    {hid::kInsert, S(82), S(82), N, N},
    {hid::kHome, S(71), S(71), S(119), N},
    {hid::kPageUp, S(73), S(73), S(132), N},
    {hid::kDelete, S(83), S(83), N, N},
    {hid::kEnd, S(79), S(79), S(117), N},
    {hid::kPageDown, S(81), S(81), S(118), N},
    {hid::kRight, S(77), S(77), S(116), N},
    {hid::kLeft, S(75), S(75), S(115), N},
    {hid::kDown, S(80), S(80), N, N},
    {hid::kUp, S(72), S(72), N, N},

    // The keypad. Alt+digits composed a character code on the PC, which needs
    // the Alt release and is not modelled, so Alt gives nothing here.
    {hid::kKeypadDivide, T, T, N, N},
    {hid::kKeypadMultiply, T, T, N, N},
    {hid::kKeypadMinus, T, T, N, N},
    {hid::kKeypadPlus, T, T, N, N},
    {hid::kKeypadEnter, C(13), C(13), C(10), kFullscreenCode},
    // Keypad = and , of some national keyboards.
    {103, T, T, N, N},
    {133, T, T, N, N},
    {hid::kKeypad1 + 0, S(79), S(79), S(117), N, true},
    {hid::kKeypad1 + 1, S(80), S(80), N, N, true},
    {hid::kKeypad1 + 2, S(81), S(81), S(118), N, true},
    {hid::kKeypad1 + 3, S(75), S(75), S(115), N, true},
    {hid::kKeypad1 + 4, N, N, N, N, true},
    {hid::kKeypad1 + 5, S(77), S(77), S(116), N, true},
    {hid::kKeypad1 + 6, S(71), S(71), S(119), N, true},
    {hid::kKeypad1 + 7, S(72), S(72), N, N, true},
    {hid::kKeypad1 + 8, S(73), S(73), S(132), N, true},
    {hid::kKeypad0, S(82), S(82), N, N, true},
    {hid::kKeypadPeriod, S(83), S(83), N, N, true},
};

constexpr std::size_t kUsageCount = 256;

constexpr bool eachUsageOnce() {
  std::array<bool, kUsageCount> seen{};
  for (const Row& row : kRows) {
    if (row.usage <= 0 || static_cast<std::size_t>(row.usage) >= kUsageCount) return false;
    if (seen[static_cast<std::size_t>(row.usage)]) return false;
    seen[static_cast<std::size_t>(row.usage)] = true;
  }
  return true;
}
static_assert(eachUsageOnce(), "a key has two rows, or a usage out of range");

// kRows indexed by usage; usages without a row give nothing.
constexpr std::array<Row, kUsageCount> kByUsage = [] {
  std::array<Row, kUsageCount> table{};
  for (const Row& row : kRows) table[static_cast<std::size_t>(row.usage)] = row;
  return table;
}();

}  // namespace

TranslatedKey translateKeyDown(int hid_usage, KeyMods mods) {
  if (hid_usage < 0 || static_cast<std::size_t>(hid_usage) >= kUsageCount) return {};
  const Row& row = kByUsage[static_cast<std::size_t>(hid_usage)];
  Code code;
  if (mods.alt) {
    code = row.alt;
  } else if (mods.ctrl) {
    code = row.ctrl;
  } else if (row.numpad && mods.numLock != mods.shift) {
    code = T;
  } else if (mods.shift && !row.numpad) {
    code = row.shift;
  } else {
    code = row.plain;
  }
  return {code.action, code.key};
}

int hidUsageForCharacter(char c) {
  if (c >= 'a' && c <= 'z') return hid::kA + (c - 'a');
  if (c >= 'A' && c <= 'Z') return hid::kA + (c - 'A');
  if (c == '0') return hid::k0;
  if (c >= '1' && c <= '9') return hid::k1 + (c - '1');
  return 0;
}

}  // namespace quorvalent
