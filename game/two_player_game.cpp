// Two players at one keyboard: bottom racket against top racket.
#include "game/tennis.h"

namespace quorvalent {

void Tennis::TwoPlayerGame() {
  mode = Mode::kTwoPlayer;
  state.ballX = 325;
  state.ballY = 440;
  state.ballDY = 0;
  state.score2 = 0;
  state.score1 = 0;
  DrawCourt();
  state.draw = static_cast<int16_t>(platform.randomBelow(2));
  // Intended: 10 above its place, because the menu key "2" is still the
  // command in force and moves it down to 440 in the first frame.
  state.racket1Y = 430;
  state.racket1DX = 0;
  // ballDX and the top racket's speed carry over from the game before.
  state.ballY = state.draw == 0 ? 40 : 440;
  PlayFrames();
}

// Past a side line the point goes to the player on whose half the ball
// left, who serves; past an end line to the opponent, and the one who
// missed serves. At most one point a frame: each point re-serves the ball.
void Tennis::TwoPlayerScoring() {
  const auto sidePoint = [this] {
    if (state.ballY < 240) {
      ++state.score2;
      state.ballX = 325;
      state.ballY = 40;
    } else {
      ++state.score1;
      state.ballX = 325;
      state.ballY = 440;
    }
    PointReset();
  };
  if (state.ballX < 60) sidePoint();
  if (state.ballX > 580) sidePoint();
  if (state.ballY < 0) {
    ++state.score1;
    state.ballX = 325;
    state.ballY = 40;
    PointReset();
  }
  if (state.ballY > 480) {
    ++state.score2;
    state.ballX = 325;
    state.ballY = 440;
    PointReset();
  }
}

}  // namespace quorvalent
