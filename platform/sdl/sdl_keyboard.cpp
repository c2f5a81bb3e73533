#include "platform/sdl/sdl_keyboard.h"

#include "platform/base/cp866.h"

namespace quorvalent {
namespace {

// SDL's scancodes are USB HID usages, the numbering translateKeyDown takes.
static_assert(SDL_SCANCODE_A == hid::kA && SDL_SCANCODE_Z == hid::kA + 25);
static_assert(SDL_SCANCODE_1 == hid::k1 && SDL_SCANCODE_0 == hid::k1 + 9);
static_assert(SDL_SCANCODE_RETURN == hid::kEnter && SDL_SCANCODE_ESCAPE == hid::kEscape);
static_assert(SDL_SCANCODE_F1 == hid::kF1 && SDL_SCANCODE_F12 == hid::kF1 + 11);
static_assert(SDL_SCANCODE_PRINTSCREEN == hid::kPrintScreen && SDL_SCANCODE_PAUSE == hid::kPause);
static_assert(SDL_SCANCODE_UP == hid::kUp && SDL_SCANCODE_DELETE == hid::kDelete);
static_assert(SDL_SCANCODE_KP_ENTER == hid::kKeypadEnter && SDL_SCANCODE_KP_0 == hid::kKeypad0);
static_assert(SDL_SCANCODE_KP_PERIOD == hid::kKeypadPeriod);

bool isModifierKey(SDL_Scancode scancode) {
  return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
         scancode == SDL_SCANCODE_CAPSLOCK || scancode == SDL_SCANCODE_NUMLOCKCLEAR ||
         scancode == SDL_SCANCODE_SCROLLLOCK || scancode == SDL_SCANCODE_MODE;
}

KeyMods keyModsOf(Uint16 mod) {
  KeyMods mods;
  mods.shift = (mod & KMOD_SHIFT) != 0;
  mods.ctrl = (mod & KMOD_CTRL) != 0;
  mods.alt = (mod & KMOD_ALT) != 0;
  mods.numLock = (mod & KMOD_NUM) != 0;
  return mods;
}

// Lower case for the letters a key can carry in the layouts code page 866 serves.
char32_t foldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А .. Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ё, Є, Ї, Ў ...
  return c;
}

// Right Alt alone may be AltGr, which types a character of the layout's own
// (AltGr+Q is "@" on a German keyboard). It is AltGr when the text that comes
// with the key is not the key's own letter; then that text is the key.
bool typesAltGrText(const SDL_Keysym& keysym) {
  if ((keysym.mod & KMOD_RALT) == 0 || (keysym.mod & (KMOD_LALT | KMOD_CTRL)) != 0) return false;
  SDL_Event next;
  if (SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1 ||
      next.type != SDL_TEXTINPUT) {
    return false;
  }
  char32_t text = 0;
  return decodeUtf8(next.text.text, 0, text) != 0 &&
         foldCase(text) != foldCase(static_cast<char32_t>(keysym.sym));
}

}  // namespace

GateVerdict SdlKeyboard::keyDown(const SDL_KeyboardEvent& key, InputSink& sink) {
  const SDL_Scancode scancode = key.keysym.scancode;
  const KeyMods mods = keyModsOf(key.keysym.mod);
  KeyPress press{translateKeyDown(static_cast<int>(scancode), mods), key.repeat != 0,
                 isModifierKey(scancode)};
  if (press.key.action == KeyAction::kKey && typesAltGrText(key.keysym)) {
    press.key = {KeyAction::kText, {}};
  }
  const GateVerdict verdict = gate_.press(press, sink);
  switch (verdict) {
    case GateVerdict::kHeld:
      break;
    case GateVerdict::kText:
      suppressText_ = false;  // the character comes as text, in the player's layout
      break;
    default:
      suppressTextOf(scancode);
      break;
  }
  return verdict;
}

void SdlKeyboard::keyUp(const SDL_KeyboardEvent& key) {
  if (key.keysym.scancode == suppressScancode_) suppressText_ = false;
}

void SdlKeyboard::suppressTextOf(SDL_Scancode scancode) {
  suppressText_ = true;
  suppressScancode_ = scancode;
}

void SdlKeyboard::textInput(const char* utf8, InputSink& sink) {
  if (suppressText_) {
    suppressText_ = false;
    return;
  }
  for (const char c : cp866FromUtf8(utf8)) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte >= 32) gate_.typed(characterKey(byte), sink);
  }
}

void SdlKeyboard::reset() {
  suppressText_ = false;
}

}  // namespace quorvalent
