// Two players at one keyboard: bottom racket against top racket.
#include <array>

#include "game/court.h"
#include "game/hit_zones.h"
#include "game/keys.h"
#include "game/tennis.h"

namespace quorvalent {

namespace {

// Intended: these bars leave screen column 0 above row 440 and rows 0 and 1
// alone, so a racket parked at x 0 or a ball at the very top leaves its
// pixels there for the rest of the game. Players know the court this way.
constexpr std::array<Rect, 10> kTwoPlayerBars = {{{0, 440, 59, 478},
                                                  {61, 440, 579, 478},
                                                  {581, 440, 640, 478},
                                                  {21, 2, 59, 40},
                                                  {61, 2, 579, 40},
                                                  {581, 2, 640, 40},
                                                  {1, 2, 59, 478},
                                                  {61, 2, 120, 478},
                                                  {639, 2, 581, 478},
                                                  {579, 2, 520, 478}}};
constexpr std::array<Rect, 4> kTwoPlayerLines = {
    {{kLeftSideLine, 1, kLeftSideLine, kScreenHeight},
     {kRightSideLine, 1, kRightSideLine, kScreenHeight},
     {kLeftSideLine, kScreenHeight - 1, kRightSideLine, kScreenHeight - 1},
     {kLeftSideLine, 1, kRightSideLine, 1}}};

}  // namespace

constinit const ModeRules Tennis::kTwoPlayerRules = {
    .drawScene = &Tennis::DrawTwoPlayerScene,
    .marginBars = kTwoPlayerBars,
    .marginLines = kTwoPlayerLines,
    .topRacketPlays = true,
    .hits = {kTwoPlayerHits, kRacketWidth, true},
    .beforePaintOver = &Tennis::HitRacket2OrPaintOver,
    .topRacketMoves = true,
    // Past a side line the point goes to the player on whose half the ball
    // left; past an end line to the opponent.
    .exits = {{{Exit::kLeftLine, PointTo::kBallsHalf},
               {Exit::kRightLine, PointTo::kBallsHalf},
               {Exit::kTopLine, PointTo::kBottomSide},
               {Exit::kBottomLine, PointTo::kTopSide}}},
    .pointReset = &Tennis::TwoPlayerPointReset,
    .extraWait_ms = 0,
};

void Tennis::TwoPlayerGame() {
  rules_ = &kTwoPlayerRules;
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

void Tennis::HitRacket2OrPaintOver() {
  if (state.command == kRacket2Keys.hit) {
    HitRacket2();
  } else {
    PaintBallOver();
  }
}

// The ball is served from the half it left, so by the player who scored
// past a side line or by the one who missed it at an end line. It is in
// place before the tone.
void Tennis::TwoPlayerPointReset() {
  state.ballX = kServeX;
  state.ballY = state.ballY < kHalfLine ? kTopServeY : kBottomServeY;
  Sound(kPointTone_hz, kPointTone_ms);
  state.ballDX = 0;
  state.ballDY = 0;
}

}  // namespace quorvalent
