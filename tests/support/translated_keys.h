/*
 * Supplies both sides of a key-table check: modifier sets to feed in and TranslatedKey values to
 * expect back. Two printers turn the modifiers and the result into text for a failure message. Of
 * the builders, just ch and sp fill in a key; the rest leave it empty, so their action alone tells
 * them apart.
 */
#pragma once

// What the key tables' tests write their expectations with: the modifier
// sets, the translations by kind, and how a failure names them.
#include <cstdint>
#include <string>

#include "platform/base/key_translation.h"

namespace quorvalent::test_support {

inline constexpr KeyMods kPlain{};
inline constexpr KeyMods kShift{.shift = true};
inline constexpr KeyMods kCtrl{.ctrl = true};
inline constexpr KeyMods kAlt{.alt = true};
inline constexpr KeyMods kCtrlShift{.shift = true, .ctrl = true};
inline constexpr KeyMods kCtrlAlt{.ctrl = true, .alt = true};
inline constexpr KeyMods kNum{.numLock = true};
inline constexpr KeyMods kShiftNum{.shift = true, .numLock = true};
inline constexpr KeyMods kCtrlNum{.ctrl = true, .numLock = true};

// The order is fixed, whatever the order of the initialisers: kCtrlShift gives "Shift+Ctrl+". Each
// part ends in a plus, so a key's name can follow directly; kPlain gives an empty string.
inline std::string modsName(KeyMods m) {
  std::string s;
  if (m.shift) s += "Shift+";
  if (m.ctrl) s += "Ctrl+";
  if (m.alt) s += "Alt+";
  if (m.numLock) s += "Num+";
  return s;
}

constexpr TranslatedKey none() {
  return {};
}
constexpr TranslatedKey text() {
  return {KeyAction::kText, {}};
}
constexpr TranslatedKey ch(uint8_t ascii) {
  return {KeyAction::kKey, characterKey(ascii)};
}
constexpr TranslatedKey sp(uint8_t scan) {
  return {KeyAction::kKey, specialKey(scan)};
}
constexpr TranslatedKey pauseKey() {
  return {KeyAction::kPause, {}};
}
constexpr TranslatedKey breakKey() {
  return {KeyAction::kBreak, {}};
}
constexpr TranslatedKey fullscreen() {
  return {KeyAction::kFullscreen, {}};
}
constexpr TranslatedKey screenshot() {
  return {KeyAction::kScreenshot, {}};
}
constexpr TranslatedKey hints() {
  return {KeyAction::kHints, {}};
}

inline std::string describe(TranslatedKey k) {
  switch (k.action) {
    case KeyAction::kNone:
      return "none";
    case KeyAction::kText:
      return "text";
    case KeyAction::kBreak:
      return "break";
    case KeyAction::kPause:
      return "pause";
    case KeyAction::kFullscreen:
      return "fullscreen";
    case KeyAction::kScreenshot:
      return "screenshot";
    case KeyAction::kHints:
      return "hints";
    // Leaves the switch for the return below, the one result that needs the key's two codes. With
    // no default label, a compiler can warn when a new KeyAction has no case here.
    case KeyAction::kKey:
      break;
  }
  return "key " + std::to_string(k.key.ascii) + " " + std::to_string(k.key.scan);
}

}  // namespace quorvalent::test_support
