// One player against the wall across the top of the screen.
#include <array>

#include "game/court.h"
#include "game/hit_zones.h"
#include "game/tennis.h"

namespace quorvalent {

namespace {

// The wall game's bars start at row 21 so that the wall strip above is never touched.
constexpr std::array<Rect, 11> kWallBars = {{{0, 440, 59, 478},
                                             {61, 440, 579, 478},
                                             {581, 440, 640, 478},
                                             {0, 21, 640, 22},
                                             {21, 21, 59, 40},
                                             {61, 21, 579, 40},
                                             {581, 21, 640, 40},
                                             {0, 21, 59, 478},
                                             {61, 21, 120, 478},
                                             {640, 22, 581, 478},
                                             {579, 22, 520, 478}}};
constexpr std::array<Rect, 3> kWallLines = {
    {{kLeftSideLine, kWallY, kLeftSideLine, kScreenHeight},
     {kRightSideLine, kWallY, kRightSideLine, kScreenHeight},
     {kLeftSideLine, kScreenHeight - 1, kRightSideLine, kScreenHeight - 1}}};

// The sideways step after the wall, by the random draw.
constexpr std::array<int16_t, 7> kWallDX = {0, -2, -3, -5, 2, 3, 5};

}  // namespace

constinit const ModeRules Tennis::kWallRules = {
    .drawScene = &Tennis::DrawWallScene,
    .marginBars = kWallBars,
    .marginLines = kWallLines,
    .topRacketPlays = false,
    .hits = {kSinglePlayerHits, kRacketWidth - 1, true},
    .beforePaintOver = &Tennis::WallBounce,
    // The hidden top racket moves too: it keeps its speed for the next game.
    .topRacketMoves = true,
    // The wall's points go to score2, the player's to score1; past a side
    // line the point goes to the half the ball left from.
    .exits = {{{Exit::kLeftLine, PointTo::kBallsHalf},
               {Exit::kRightLine, PointTo::kBallsHalf},
               {Exit::kTopLine, PointTo::kBottomSide},
               {Exit::kBottomLine, PointTo::kTopSide}}},
    .pointReset = &Tennis::WallPointReset,
    .extraWait_ms = 0,
};

void Tennis::WallGame() {
  rules_ = &kWallRules;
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
    state.draw = static_cast<int16_t>(platform.randomBelow(static_cast<int>(kWallDX.size())));
    state.ballDY += kWallBounceDY;
    state.ballDX = kWallDX[static_cast<std::size_t>(state.draw)];
    Sound(kWallTone_hz, kWallTone_ms);
  } else {
    PaintBallOver();
  }
}

// The ball waits at the serve spot, without speed, for the player to hit it.
void Tennis::WallPointReset() {
  Sound(kPointTone_hz, kPointTone_ms);
  state.ballX = kServeX;
  state.ballY = kBottomServeY;
  state.ballDX = 0;
  state.ballDY = 0;
}

}  // namespace quorvalent
