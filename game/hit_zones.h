#pragma once

// The racket's zones (o = ball x minus the racket's left end) in each kind of game.
#include <array>

#include "game/mode_rules.h"

namespace quorvalent {

// Intended: in the one-player modes the seams between zones (o = 10, 20, 30,
// 40) beep without returning the ball, and the very ends (o = 0, 50) return
// it without a beep. The racket has always played like this.
inline constexpr std::array<HitZone, 11> kSinglePlayerHits = {{{0, true, 5, false, -5},
                                                               {9, true, 5, false, -3},
                                                               {10, false, 0, true, 0},
                                                               {19, true, 5, false, -2},
                                                               {20, false, 0, true, 0},
                                                               {29, true, 5, true, 0},
                                                               {30, false, 0, true, 0},
                                                               {39, true, 5, false, 2},
                                                               {40, false, 0, true, 0},
                                                               {49, true, 5, false, 3},
                                                               {50, true, 5, false, 5}}};

// Two players, both rackets alike: the seams belong to the zone on their
// left and the centre returns the ball faster.
inline constexpr std::array<HitZone, 7> kTwoPlayerHits = {{{0, true, 5, false, -5},
                                                           {10, true, 5, false, -3},
                                                           {20, true, 5, false, -2},
                                                           {30, true, 7, true, 0},
                                                           {40, true, 5, false, 2},
                                                           {49, true, 5, false, 3},
                                                           {50, true, 5, false, 5}}};

}  // namespace quorvalent
