#pragma once

// The keys the game reacts to, by what they do: the one table of the
// keyboard's bindings. The rackets, the frame cycle and the menu read them,
// and the help everywhere (the window's strip, --help, the page, the README
// and the manual page) is made from them.
#include <array>
#include <cstdint>
#include <span>

#include "platform/base/pc_key.h"

namespace quorvalent {

// One racket's keys. The stop keys are all tested, so their order is only
// the order the help names them in.
struct RacketKeys {
  uint8_t right;
  uint8_t left;
  std::span<const uint8_t> stop;
  uint8_t up;
  uint8_t down;
  uint8_t hit;
};

inline constexpr std::array<uint8_t, 2> kRacket1StopKeys = {'5', kBackspaceKey};
inline constexpr std::array<uint8_t, 1> kRacket2StopKeys = {'q'};

// Player 1, at the bottom, on the keypad's digits.
inline constexpr RacketKeys kRacket1Keys = {'6', '4', kRacket1StopKeys, '8', '2', kEnterKey};
// Player 2, at the top, on the letters of the left hand.
inline constexpr RacketKeys kRacket2Keys = {'f', 's', kRacket2StopKeys, 'e', 'd', kTabKey};

// The menu's choices, in the order it lists them, and leaving.
struct MenuKeys {
  uint8_t wallGame;
  uint8_t twoPlayerGame;
  uint8_t trainingGame;
  uint8_t leave;
};
inline constexpr MenuKeys kMenuKeys = {'1', '2', '3', kCtrlQKey};

// Ends a game after the current frame.
inline constexpr uint8_t kEndGameKey = kEscapeKey;

}  // namespace quorvalent
