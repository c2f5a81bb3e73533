// The racket keys, drawing, erasing and moving the rackets, and the hits:
// one implementation over a description of each racket.
#include <algorithm>
#include <array>
#include <span>

#include "game/court.h"
#include "game/hit_zones.h"
#include "game/keys.h"
#include "game/tennis.h"

namespace quorvalent {

// One racket: its fields in the state, its keys, how far it may be lifted,
// and which way its face looks (-1 up the screen, +1 down). The face is the
// edge at its Y; the racket is drawn from there away from the net.
struct Racket {
  int16_t GameState::*x;
  int16_t GameState::*y;
  int16_t GameState::*dx;
  const RacketKeys& keys;
  int16_t highestY;
  int16_t lowestY;
  int16_t facing;
};

namespace {

// Player 1, at the bottom.
constexpr Racket kRacket1 = {
    .x = &GameState::racket1X,
    .y = &GameState::racket1Y,
    .dx = &GameState::racket1DX,
    .keys = kRacket1Keys,
    .highestY = kRacket1HighestY,
    .lowestY = kRacket1LowestY,
    .facing = -1,
};

// Player 2, at the top.
constexpr Racket kRacket2 = {
    .x = &GameState::racket2X,
    .y = &GameState::racket2Y,
    .dx = &GameState::racket2DX,
    .keys = kRacket2Keys,
    .highestY = kRacket2HighestY,
    .lowestY = kRacket2LowestY,
    .facing = 1,
};

// The zone's speed sends the ball away from the racket's face.
void Deflect(GameState& state, std::span<const HitZone> table, int16_t facing, int o) {
  if (o < 0 || o > kRacketWidth) return;
  for (const HitZone& zone : table) {
    if (o > zone.lastO) continue;
    if (zone.deflects) {
      state.ballDY = static_cast<int16_t>(facing * zone.speed);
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

// Right, left, stop, up, down, in this order: each test reads the command as
// the one before may have left it. Speed and stop keys are not consumed, so
// their paint-over repeats in every frame the key stays in force; that is
// intended.
void Tennis::RacketKeys(const Racket& racket) {
  int16_t& y = state.*racket.y;
  int16_t& dx = state.*racket.dx;
  if (state.command == racket.keys.right) {
    PaintBallOver();
    dx = kRacketStep;
  }
  if (state.command == racket.keys.left) {
    PaintBallOver();
    dx = -kRacketStep;
  }
  // std::find, not std::ranges::find: the browser build's standard library lacks the latter.
  const std::span<const uint8_t> stop = racket.keys.stop;
  if (std::find(stop.begin(), stop.end(), state.command) != stop.end()) {
    PaintBallOver();
    dx = 0;
  }
  if (state.command == racket.keys.up) {
    PaintBallOver();
    EraseRacket(racket);
    y -= kRacketLift;
    state.command = NoCommand;
    if (y < racket.highestY) y = racket.highestY;
  }
  if (state.command == racket.keys.down) {
    PaintBallOver();
    EraseRacket(racket);
    y += kRacketLift;
    state.command = NoCommand;
    if (y > racket.lowestY) y = racket.lowestY;
  }
}

void Tennis::Racket1Keys() {
  RacketKeys(kRacket1);
}

void Tennis::Racket2Keys() {
  RacketKeys(kRacket2);
}

void Tennis::DrawRacket(const Racket& racket) {
  const int16_t x = state.*racket.x;
  const int16_t y = state.*racket.y;
  platform.SetFillStyle(kInterleaveFill, kRacketColor);
  platform.Bar(x, y, x + kRacketWidth, y - racket.facing * kRacketThickness);
}

void Tennis::DrawRacket1() {
  DrawRacket(kRacket1);
}

void Tennis::DrawRacket2() {
  DrawRacket(kRacket2);
}

// Only a racket on the court is painted green; elsewhere the margins take it
// away. Either way the fill left in force is what later paint-overs use.
void Tennis::EraseRacket(const Racket& racket) {
  const int16_t x = state.*racket.x;
  const int16_t y = state.*racket.y;
  if (kEraseLeftmostX <= x && x <= kEraseRightmostX && kEraseTopY <= y && y <= kEraseBottomY) {
    platform.SetFillStyle(kSolidFill, kCourtColor);
    platform.Bar(x, y, x + kRacketWidth, y - racket.facing * kRacketThickness);
  }
}

void Tennis::EraseRacket1() {
  EraseRacket(kRacket1);
}

void Tennis::EraseRacket2() {
  EraseRacket(kRacket2);
}

// Upper bound first, the bottom racket first. The speed is kept, so a racket
// driven into a side stays there until another key turns it round.
void Tennis::ClampRackets() {
  for (const Racket& racket : {kRacket1, kRacket2}) {
    int16_t& x = state.*racket.x;
    if (x > kRacketMaxX) x = kRacketMaxX;
    if (x < 0) x = 0;
  }
}

// The hit command stays in force until something replaces it, so a player
// may press it early.
void Tennis::HitRacket(const Racket& racket) {
  if (!Level(state.*racket.y, state.ballY)) return;
  const HitRules& hits = rules_->hits;
  const int o = state.ballX - state.*racket.x;
  Deflect(state, hits.zones, racket.facing, o);
  if (o >= 1 && o <= hits.lastBeepO) {
    Sound(kHitTone_hz, kHitTone_ms);
    if (hits.consumesHit) state.command = NoCommand;
  }
}

void Tennis::HitRacket1() {
  HitRacket(kRacket1);
}

void Tennis::HitRacket2() {
  HitRacket(kRacket2);
}

}  // namespace quorvalent
