#pragma once

#include <cstdint>

namespace quorvalent {

// One key as the PC keyboard delivered it: a character code, or 0 and a scan
// code for keys without one. A queued key is read as one byte, or as two
// (0, then scan) when ascii is 0.
struct PcKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;

  friend constexpr bool operator==(PcKey, PcKey) = default;
};

constexpr PcKey characterKey(uint8_t ascii) {
  return {ascii, 0};
}
constexpr PcKey specialKey(uint8_t scan) {
  return {0, scan};
}

// Character codes of the keys the menu, the games and the line input react to.
inline constexpr uint8_t kCtrlAKey = 1;
inline constexpr uint8_t kCtrlDKey = 4;
inline constexpr uint8_t kCtrlFKey = 6;
inline constexpr uint8_t kBackspaceKey = 8;
inline constexpr uint8_t kTabKey = 9;
inline constexpr uint8_t kEnterKey = 13;
inline constexpr uint8_t kCtrlQKey = 17;
inline constexpr uint8_t kCtrlSKey = 19;
inline constexpr uint8_t kEscapeKey = 27;

}  // namespace quorvalent
