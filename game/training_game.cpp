// Training: balls drop from the top for the bottom racket to return.
#include <array>

#include "game/court.h"
#include "game/hit_zones.h"
#include "game/tennis.h"

namespace quorvalent {

namespace {

constexpr std::array<Rect, 11> kTrainingBars = {{{0, 440, 59, 478},
                                                 {61, 440, 579, 478},
                                                 {581, 440, 640, 478},
                                                 {0, 0, 640, 2},
                                                 {0, 21, 59, 40},
                                                 {61, 0, 579, 40},
                                                 {581, 0, 640, 40},
                                                 {0, 0, 59, 478},
                                                 {61, 0, 120, 478},
                                                 {640, 2, 581, 478},
                                                 {579, 2, 520, 478}}};
constexpr std::array<Rect, 3> kTrainingLines = {
    {{kLeftSideLine, 0, kLeftSideLine, kScreenHeight},
     {kRightSideLine, 0, kRightSideLine, kScreenHeight},
     {kLeftSideLine, kScreenHeight - 1, kRightSideLine, kScreenHeight - 1}}};

constexpr int kTrainingExtra_ms = 100;

}  // namespace

constinit const ModeRules Tennis::kTrainingRules = {
    .drawScene = &Tennis::DrawTrainingScene,
    .marginBars = kTrainingBars,
    .marginLines = kTrainingLines,
    .topRacketPlays = false,
    // A hit leaves Enter in force, on purpose: one press returns every later
    // ball that lands on the racket.
    .hits = {kSinglePlayerHits, kRacketWidth - 1, false},
    .beforePaintOver = nullptr,
    .topRacketMoves = false,
    // Top and left lines count for score2, bottom and right for score1.
    .exits = {{{Exit::kTopLine, PointTo::kTopSide},
               {Exit::kBottomLine, PointTo::kBottomSide},
               {Exit::kLeftLine, PointTo::kTopSide},
               {Exit::kRightLine, PointTo::kBottomSide}}},
    .pointReset = &Tennis::TrainingPointReset,
    .extraWait_ms = kTrainingExtra_ms,
};

void Tennis::TrainingGame() {
  rules_ = &kTrainingRules;
  // The first ball drops from wherever the game before left ballX, with its
  // sideways step; intended, the court starts where the last one stopped.
  state.ballDY = kDropDY;
  state.score2 = 0;
  state.score1 = 0;
  state.ballY = kDropY;
  DrawCourt();
  PlayFrames();
}

// A new ball drops straight down from the top, anywhere between the side lines.
void Tennis::TrainingPointReset() {
  Sound(kPointTone_hz, kPointTone_ms);
  state.ballY = kDropY;
  state.ballX =
      static_cast<int16_t>(platform.randomBelow(kRightSideLine - kLeftSideLine) + kLeftSideLine);
  state.ballDY = kDropDY;
  state.ballDX = 0;
}

}  // namespace quorvalent
