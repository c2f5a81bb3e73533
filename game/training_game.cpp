// Training: balls drop from the top for the bottom racket to return.
#include "game/court.h"
#include "game/tennis.h"

namespace quorvalent {

void Tennis::TrainingGame() {
  mode = Mode::kTraining;
  // The first ball drops from wherever the game before left ballX, with its
  // sideways step; intended, the court starts where the last one stopped.
  state.ballDY = kDropDY;
  state.score2 = 0;
  state.score1 = 0;
  state.ballY = kDropY;
  DrawCourt();
  PlayFrames();
}

// Top and left lines count for score2, bottom and right for score1. A reset
// drops the new ball at y 0 inside the side lines, so at most one point a frame.
void Tennis::TrainingScoring() {
  if (state.ballY < kTopEndLine) {
    ++state.score2;
    PointReset();
  }
  if (state.ballY > kBottomEndLine) {
    ++state.score1;
    PointReset();
  }
  if (state.ballX < kLeftSideLine) {
    ++state.score2;
    PointReset();
  }
  if (state.ballX > kRightSideLine) {
    ++state.score1;
    PointReset();
  }
}

}  // namespace quorvalent
