#pragma once

#include <cstdint>

#include "platform/base/fixed_text.h"
#include "platform/base/pc_key.h"

namespace quorvalent {

// Consumes a command: no handler reacts to it.
inline constexpr uint8_t NoCommand = 0x60;

// Owned by the program's side, which opens and writes it; the game only carries it.
class ResultsLog;

using Name = FixedText<7>;
using ScoreText = FixedText<2>;

// Every variable of the game, shared by all routines for the whole run. The
// digits name the players: 1 the bottom racket (its name typed first), 2 the top.
struct GameState {
  int16_t ballX = 0;
  int16_t ballY = 0;
  int16_t racket1X = 0;
  int16_t racket2X = 0;
  int16_t racket1Y = 0;
  int16_t racket2Y = 0;
  int16_t ballDX = 0;
  int16_t ballDY = 0;
  int16_t racket1DX = 0;
  int16_t racket2DX = 0;
  int16_t score2 = 0;
  int16_t score1 = 0;
  int16_t draw = 0;  // the last random number drawn (not a tied game)
  ResultsLog* resultsLog = nullptr;
  ScoreText scoreText2;
  ScoreText scoreText1;
  Name name1;
  Name name2;
  uint8_t command = 0;
};

}  // namespace quorvalent
