#pragma once

#include <cstdint>

#include "game/court.h"
#include "game/tennis.h"

namespace quorvalent::test_support {

// What the menu leaves for the game it starts: scores and rackets in their
// places, the court's solid fill and the line colour in force, and the chosen
// key as the command. For tests and benchmarks that start a game directly.
inline void leaveMenu(Tennis& tennis, uint8_t command) {
  tennis.ResetScoresAndRackets();
  tennis.platform.SetFillStyle(kSolidFill, kCourtColor);
  tennis.platform.SetColor(kLineColor);
  tennis.state.command = command;
}

// The first game of a run: the ball where the program starts it, then the menu.
inline void startFirstGame(Tennis& tennis, uint8_t command) {
  tennis.state.ballX = kServeX;
  leaveMenu(tennis, command);
}

}  // namespace quorvalent::test_support
