// The racket keys, erasing and moving the rackets, and the hits.
#include <array>
#include <span>

#include "game/court.h"
#include "game/rackets.h"
#include "game/tennis.h"

namespace quorvalent {

namespace {

void Deflect(GameState& state, std::span<const HitZone> table, int o) {
  if (o < 0 || o > kRacketWidth) return;
  for (const HitZone& zone : table) {
    if (o > zone.lastO) continue;
    if (zone.deflects) {
      state.ballDY = zone.ballDY;
      if (!zone.keepsDX) state.ballDX = zone.ballDX;
    }
    return;
  }
}

// The ball's centre within 4 rows of the racket's Y.
bool Level(int16_t racketY, int16_t ballY) {
  return racketY - kRacketThickness < ballY && ballY < racketY + kRacketThickness;
}

}  // namespace

void Tennis::PaintBallOver() {
  platform.FillEllipse(state.ballX, state.ballY, kBallRadius, kBallRadius);
}

// Each test reads the command as the row before may have left it. Speed and
// stop keys are not consumed, so their paint-over repeats in every frame the
// key stays in force; that is intended.
void Tennis::Racket1Keys() {
  if (state.command == '6') {
    PaintBallOver();
    state.racket1DX = kRacketStep;
  }
  if (state.command == '4') {
    PaintBallOver();
    state.racket1DX = -kRacketStep;
  }
  if (state.command == kBackspaceKey || state.command == '5') {
    PaintBallOver();
    state.racket1DX = 0;
  }
  if (state.command == '8') {
    PaintBallOver();
    EraseRacket1();
    state.racket1Y -= kRacketLift;
    state.command = NoCommand;
    if (state.racket1Y < kRacket1HighestY) state.racket1Y = kRacket1HighestY;
  }
  if (state.command == '2') {
    PaintBallOver();
    EraseRacket1();
    state.racket1Y += kRacketLift;
    state.command = NoCommand;
    if (state.racket1Y > kRacket1LowestY) state.racket1Y = kRacket1LowestY;
  }
}

void Tennis::Racket2Keys() {
  if (state.command == 'f') {
    PaintBallOver();
    state.racket2DX = kRacketStep;
  }
  if (state.command == 's') {
    PaintBallOver();
    state.racket2DX = -kRacketStep;
  }
  if (state.command == 'q') {
    PaintBallOver();
    state.racket2DX = 0;
  }
  if (state.command == 'e') {
    PaintBallOver();
    EraseRacket2();
    state.racket2Y -= kRacketLift;
    state.command = NoCommand;
    if (state.racket2Y < kRacket2HighestY) state.racket2Y = kRacket2HighestY;
  }
  if (state.command == 'd') {
    PaintBallOver();
    EraseRacket2();
    state.racket2Y += kRacketLift;
    state.command = NoCommand;
    if (state.racket2Y > kRacket2LowestY) state.racket2Y = kRacket2LowestY;
  }
}

// Only a racket on the court is painted green; elsewhere the margins take it
// away. Either way the fill left in force is what later paint-overs use.
void Tennis::EraseRacket1() {
  if (kEraseLeftmostX <= state.racket1X && state.racket1X <= kEraseRightmostX &&
      kEraseTopY <= state.racket1Y && state.racket1Y <= kEraseBottomY) {
    platform.SetFillStyle(kSolidFill, kCourtColor);
    platform.Bar(state.racket1X, state.racket1Y, state.racket1X + kRacketWidth,
                 state.racket1Y + kRacketThickness);
  }
}

void Tennis::EraseRacket2() {
  if (kEraseLeftmostX <= state.racket2X && state.racket2X <= kEraseRightmostX &&
      kEraseTopY <= state.racket2Y && state.racket2Y <= kEraseBottomY) {
    platform.SetFillStyle(kSolidFill, kCourtColor);
    platform.Bar(state.racket2X, state.racket2Y, state.racket2X + kRacketWidth,
                 state.racket2Y - kRacketThickness);
  }
}

// Upper bound first. The speed is kept, so a racket driven into a side stays
// there until another key turns it round.
void Tennis::ClampRackets() {
  if (state.racket1X > kRacketMaxX) state.racket1X = kRacketMaxX;
  if (state.racket1X < 0) state.racket1X = 0;
  if (state.racket2X > kRacketMaxX) state.racket2X = kRacketMaxX;
  if (state.racket2X < 0) state.racket2X = 0;
}

// The hit command stays in force until something replaces it, so a player
// may press it early.
void Tennis::HitRacket1() {
  if (!Level(state.racket1Y, state.ballY)) return;
  const HitRules& hits = rules_->hits;
  const int o = state.ballX - state.racket1X;
  Deflect(state, hits.zones, o);
  if (o >= 1 && o <= hits.lastBeepO) {
    Sound(kHitTone_hz, kHitTone_ms);
    if (hits.consumesHit) state.command = NoCommand;
  }
}

void Tennis::HitRacket2() {
  if (!Level(state.racket2Y, state.ballY)) return;
  const int o = state.ballX - state.racket2X;
  Deflect(state, kTopRacketHits, o);
  if (o >= 1 && o <= kRacketWidth) {
    Sound(kHitTone_hz, kHitTone_ms);
    state.command = NoCommand;
  }
}

}  // namespace quorvalent
