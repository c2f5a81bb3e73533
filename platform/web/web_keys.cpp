// Keydown events of the page to the PC's keys, through the desktop's table.
#include "platform/web/web_keys.h"

#include <string>

#include "platform/base/cp866.h"
#include "platform/base/key_translation.h"

namespace quorvalent::web {
namespace {

struct CodeUsage {
  std::string_view code;
  int usage;
};

// KeyboardEvent.code values and their USB HID usages. Letters and digits are
// worked out in hidUsageForCode.
constexpr CodeUsage kCodes[] = {
    {"Enter", hid::kEnter},
    {"Escape", hid::kEscape},
    {"Backspace", hid::kBackspace},
    {"Tab", hid::kTab},
    {"Space", hid::kSpace},
    {"Minus", hid::kMinus},
    {"Equal", hid::kEquals},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"F1", hid::kF1 + 0},
    {"F2", hid::kF1 + 1},
    {"F3", hid::kF1 + 2},
    {"F4", hid::kF1 + 3},
    {"F5", hid::kF1 + 4},
    {"F6", hid::kF1 + 5},
    {"F7", hid::kF1 + 6},
    {"F8", hid::kF1 + 7},
    {"F9", hid::kF1 + 8},
    {"F10", hid::kF1 + 9},
    {"F11", hid::kF1 + 10},
    {"F12", hid::kF1 + 11},
    {"PrintScreen", hid::kPrintScreen},
    {"ScrollLock", hid::kScrollLock},
    {"Pause", hid::kPause},
    {"Insert", hid::kInsert},
    {"Home", hid::kHome},
    {"PageUp", hid::kPageUp},
    {"Delete", hid::kDelete},
    {"End", hid::kEnd},
    {"PageDown", hid::kPageDown},
    {"ArrowRight", hid::kRight},
    {"ArrowLeft", hid::kLeft},
    {"ArrowDown", hid::kDown},
    {"ArrowUp", hid::kUp},
    {"NumLock", 83},
    {"NumpadDivide", hid::kKeypadDivide},
    {"NumpadMultiply", hid::kKeypadMultiply},
    {"NumpadSubtract", hid::kKeypadMinus},
    {"NumpadAdd", hid::kKeypadPlus},
    {"NumpadEnter", hid::kKeypadEnter},
    {"Numpad1", hid::kKeypad1 + 0},
    {"Numpad2", hid::kKeypad1 + 1},
    {"Numpad3", hid::kKeypad1 + 2},
    {"Numpad4", hid::kKeypad1 + 3},
    {"Numpad5", hid::kKeypad1 + 4},
    {"Numpad6", hid::kKeypad1 + 5},
    {"Numpad7", hid::kKeypad1 + 6},
    {"Numpad8", hid::kKeypad1 + 7},
    {"Numpad9", hid::kKeypad1 + 8},
    {"Numpad0", hid::kKeypad0},
    {"NumpadDecimal", hid::kKeypadPeriod},
    {"IntlBackslash", 100},
    {"ContextMenu", 101},
    {"NumpadEqual", 103},
    {"NumpadComma", 133},
    {"IntlRo", 135},
    {"IntlYen", 137},
};

constexpr std::string_view kModifierCodes[] = {
    "ShiftLeft", "ShiftRight", "ControlLeft", "ControlRight", "AltLeft",
    "AltRight",  "MetaLeft",   "MetaRight",   "OSLeft",       "OSRight",
    "CapsLock",  "NumLock",    "ScrollLock",  "Fn",           "FnLock",
};

// The same keys by their key values, for events that come without a code.
constexpr std::string_view kModifierKeys[] = {
    "Shift",    "Control", "Alt",        "AltGraph", "Meta",   "OS",
    "CapsLock", "NumLock", "ScrollLock", "Fn",       "FnLock",
};

bool isModifier(std::string_view code, std::string_view key) {
  for (std::string_view modifier : kModifierCodes) {
    if (code == modifier) return true;
  }
  if (!code.empty() && code != "Unidentified") return false;
  for (std::string_view modifier : kModifierKeys) {
    if (key == modifier) return true;
  }
  return false;
}

// A key that comes without a code (on-screen keyboards, some automation) by
// its key value: the named keys are called as their codes are, and an ASCII
// letter or digit stands for its key, so that Ctrl and Alt work with it.
int hidUsageForKeyValue(std::string_view key) {
  if (key.size() == 1) return hidUsageForCharacter(key[0]);
  for (const CodeUsage& entry : kCodes) {
    if (entry.code == key) return entry.usage;
  }
  return 0;
}

bool isKeypadDigitOrPoint(int usage) {
  return (usage >= hid::kKeypad1 && usage <= hid::kKeypad0) || usage == hid::kKeypadPeriod;
}

// The key value when it is one character, else 0.
char32_t singleCharacter(std::string_view key) {
  char32_t c = 0;
  if (key.empty() || decodeUtf8(key, 0, c) != key.size()) return 0;
  return c;
}

// The layout's character. A key without one (a dead key) is left to the browser.
KeyOutcome typed(std::string_view key) {
  KeyOutcome outcome;
  if (singleCharacter(key) == 0) return outcome;
  outcome.preventDefault = true;
  const std::string cp866 = cp866FromUtf8(key);
  if (cp866.size() == 1 && static_cast<uint8_t>(cp866[0]) >= 32) {
    outcome.press.key = {KeyAction::kKey, characterKey(static_cast<uint8_t>(cp866[0]))};
  }
  return outcome;
}

// A key the game reads through the table.
KeyOutcome special(TranslatedKey key) {
  return {{key}, true};
}

}  // namespace

int hidUsageForCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return hid::kA + (code[3] - 'A');
  }
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9') {
    return code[5] == '0' ? hid::k0 : hid::k1 + (code[5] - '1');
  }
  for (const CodeUsage& entry : kCodes) {
    if (entry.code == code) return entry.usage;
  }
  return 0;
}

namespace {

KeyOutcome decideKey(const KeyDown& event) {
  int usage = hidUsageForCode(event.code);
  if (usage == 0 && (event.code.empty() || event.code == "Unidentified")) {
    usage = hidUsageForKeyValue(event.key);
  }
  const char32_t character = singleCharacter(event.key);

  KeyMods mods;
  mods.shift = event.shift;
  mods.ctrl = event.ctrl;
  mods.alt = event.alt;
  // The page cannot ask for NumLock, but the keypad's key value shows what it
  // did: a digit when NumLock (turned round by Shift) was in force.
  if (isKeypadDigitOrPoint(usage)) mods.numLock = (character != 0) != event.shift;
  const TranslatedKey translated = translateKeyDown(usage, mods);

  if (translated.action == KeyAction::kBreak) return special(translated);
  if (isModifier(event.code, event.key)) return {{{}, false, true}, false};
  switch (translated.action) {
    case KeyAction::kFullscreen:
      // Alt reported with AltGr is the layout's, not the player's.
      if (event.altGraph) return character != 0 ? typed(event.key) : KeyOutcome{};
      return special(translated);
    case KeyAction::kScreenshot:
      return special(translated);
    default:
      break;
  }
  // AltGr types its layout's character, whatever Ctrl and Alt it reports.
  if (event.altGraph && character != 0) return typed(event.key);
  switch (translated.action) {
    case KeyAction::kKey:
    case KeyAction::kPause:
      return special(translated);
    case KeyAction::kText:
      if (!event.ctrl && !event.alt) return typed(event.key);
      return {};
    default:
      break;
  }
  // A character with no known key (an on-screen keyboard, an input method).
  if (usage == 0 && character != 0 && !event.ctrl && !event.alt) return typed(event.key);
  return {};
}

}  // namespace

KeyOutcome decideKeyDown(const KeyDown& event) {
  KeyOutcome outcome = decideKey(event);
  outcome.press.repeat = event.repeat;
  return outcome;
}

}  // namespace quorvalent::web
