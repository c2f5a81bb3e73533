#pragma once

#include <cstdint>

#include "platform/base/pc_key.h"

namespace quorvalent {

// Physical keys by USB HID usage (the numbering SDL's scancodes also use), so
// Ctrl and Alt combinations go by position and work in every layout.
namespace hid {
inline constexpr int kA = 4;   // .. kZ = 29
inline constexpr int k1 = 30;  // .. k9 = 38
inline constexpr int k0 = 39;
inline constexpr int kEnter = 40;
inline constexpr int kEscape = 41;
inline constexpr int kBackspace = 42;
inline constexpr int kTab = 43;
inline constexpr int kSpace = 44;
inline constexpr int kMinus = 45;
inline constexpr int kEquals = 46;
inline constexpr int kF1 = 58;  // .. kF12 = 69
inline constexpr int kPrintScreen = 70;
inline constexpr int kScrollLock = 71;
inline constexpr int kPause = 72;
inline constexpr int kInsert = 73;
inline constexpr int kHome = 74;
inline constexpr int kPageUp = 75;
inline constexpr int kDelete = 76;
inline constexpr int kEnd = 77;
inline constexpr int kPageDown = 78;
inline constexpr int kRight = 79;
inline constexpr int kLeft = 80;
inline constexpr int kDown = 81;
inline constexpr int kUp = 82;
inline constexpr int kKeypadDivide = 84;
inline constexpr int kKeypadMultiply = 85;
inline constexpr int kKeypadMinus = 86;
inline constexpr int kKeypadPlus = 87;
inline constexpr int kKeypadEnter = 88;
inline constexpr int kKeypad1 = 89;  // .. kKeypad9 = 97
inline constexpr int kKeypad0 = 98;
inline constexpr int kKeypadPeriod = 99;
}  // namespace hid

struct KeyMods {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
};

enum class KeyAction {
  kNone,        // gives nothing (a modifier alone, a key the PC had no code for)
  kKey,         // queue `key`
  kText,        // a printable character: the text the layout types supplies it
  kBreak,       // Ctrl+Break
  kPause,       // halts until the next key
  kFullscreen,  // the window's own: Alt+Enter, fullscreen on or off
  kScreenshot,  // the window's own: PrintScreen, the screen saved as a picture
  kHints,       // the window's own: Alt+/, the keys beside the picture shown or hidden
};

struct TranslatedKey {
  KeyAction action = KeyAction::kNone;
  PcKey key{};
};

// What a key press gives, as the PC's BIOS delivered it. Alt outranks Ctrl,
// Ctrl outranks Shift; Shift inverts NumLock on the keypad. `alt` means the
// Alt key itself: a layout's AltGr types text and should not set it.
TranslatedKey translateKeyDown(int hid_usage, KeyMods mods);

// The key of an ASCII letter (either case) or digit; 0 for other characters.
int hidUsageForCharacter(char c);

}  // namespace quorvalent
