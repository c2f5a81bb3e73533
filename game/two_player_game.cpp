// Two players at one keyboard: bottom racket against top racket.
#include "game/court.h"
#include "game/tennis.h"

namespace quorvalent {

void Tennis::TwoPlayerGame() {
  mode = Mode::kTwoPlayer;
  state.ballX = kServeX;
  state.ballY = kBottomServeY;
  state.ballDY = 0;
  state.score2 = 0;
  state.score1 = 0;
  DrawCourt();
  state.draw = static_cast<int16_t>(platform.randomBelow(2));
  // Intended: 10 above its place, because the menu key "2" is still the
  // command in force and moves it down to 440 in the first frame.
  state.racket1Y = kRacket1HomeY - kRacketLift;
  state.racket1DX = 0;
  // ballDX and the top racket's speed carry over from the game before.
  state.ballY = state.draw == 0 ? kTopServeY : kBottomServeY;
  PlayFrames();
}

// Past a side line the point goes to the player on whose half the ball
// left, who serves; past an end line to the opponent, and the one who
// missed serves. At most one point a frame: each point re-serves the ball.
void Tennis::TwoPlayerScoring() {
  const auto sidePoint = [this] {
    if (state.ballY < kHalfLine) {
      ++state.score2;
      state.ballX = kServeX;
      state.ballY = kTopServeY;
    } else {
      ++state.score1;
      state.ballX = kServeX;
      state.ballY = kBottomServeY;
    }
    PointReset();
  };
  if (state.ballX < kLeftSideLine) sidePoint();
  if (state.ballX > kRightSideLine) sidePoint();
  if (state.ballY < kTopEndLine) {
    ++state.score1;
    state.ballX = kServeX;
    state.ballY = kTopServeY;
    PointReset();
  }
  if (state.ballY > kBottomEndLine) {
    ++state.score2;
    state.ballX = kServeX;
    state.ballY = kBottomServeY;
    PointReset();
  }
}

}  // namespace quorvalent
