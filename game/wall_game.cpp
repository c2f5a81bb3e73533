// One player against the wall across the top of the screen.
#include <array>

#include "game/court.h"
#include "game/tennis.h"

namespace quorvalent {

namespace {

constexpr int kWallTone_hz = 50;
constexpr int kWallTone_ms = 100;

// The sideways step after the wall, by the random draw.
constexpr std::array<int16_t, 7> kWallDX = {0, -2, -3, -5, 2, 3, 5};

}  // namespace

void Tennis::WallGame() {
  mode = Mode::kWall;
  // The sideways step and the racket speeds carry over from the game before,
  // on purpose: a ball left drifting keeps drifting from the serve spot.
  state.ballX = kServeX;
  state.ballY = kBottomServeY;
  state.ballDY = 0;
  state.score2 = 0;
  state.score1 = 0;
  DrawCourt();
  PlayFrames();
}

// Reflects a ball that has reached the wall, or else paints it over in the
// fill in force.
void Tennis::WallBounce() {
  if (state.ballY < kWallY) {
    state.draw = static_cast<int16_t>(platform.randomBelow(7));
    state.ballDY += kWallBounceDY;
    state.ballDX = kWallDX[static_cast<std::size_t>(state.draw)];
    Sound(kWallTone_hz, kWallTone_ms);
  } else {
    PaintBallOver();
  }
}

// The wall's points go to score2, the player's to score1. A reset puts the
// ball where none of the later tests can fire, so at most one point a frame.
void Tennis::WallScoring() {
  // Past a side line the point goes to the half the ball left from.
  const auto sidePoint = [this] {
    if (state.ballY < kHalfLine) {
      ++state.score2;
    } else {
      ++state.score1;
    }
    PointReset();
  };
  if (state.ballX < kLeftSideLine) sidePoint();
  if (state.ballX > kRightSideLine) sidePoint();
  if (state.ballY < kTopEndLine) {
    ++state.score1;
    PointReset();
  }
  if (state.ballY > kBottomEndLine) {
    ++state.score2;
    PointReset();
  }
}

}  // namespace quorvalent
