// The racket keys, erasing and moving the rackets, and the hits.
#include <array>
#include <span>

#include "game/court.h"
#include "game/tennis.h"

namespace quorvalent {

namespace {

constexpr int kHitTone_hz = 100;
constexpr int kHitTone_ms = 100;

// A stretch of the racket, from the previous zone's end + 1 to lastO
// (o = ball x minus the racket's left end), and what it does to the ball.
struct HitZone {
  int16_t lastO;
  bool deflects;
  int16_t ballDY;
  bool keepsDX;
  int16_t ballDX;
};

// Intended: in the one-player modes the seams between zones (o = 10, 20, 30,
// 40) beep without returning the ball, and the very ends (o = 0, 50) return
// it without a beep. The racket has always played like this.
constexpr std::array<HitZone, 11> kSinglePlayerHits = {{{0, true, -5, false, -5},
                                                        {9, true, -5, false, -3},
                                                        {10, false, 0, true, 0},
                                                        {19, true, -5, false, -2},
                                                        {20, false, 0, true, 0},
                                                        {29, true, -5, true, 0},
                                                        {30, false, 0, true, 0},
                                                        {39, true, -5, false, 2},
                                                        {40, false, 0, true, 0},
                                                        {49, true, -5, false, 3},
                                                        {50, true, -5, false, 5}}};

// Two players: the seams belong to the zone on their left and the centre
// returns the ball faster.
constexpr std::array<HitZone, 7> kBottomRacketHits = {{{0, true, -5, false, -5},
                                                       {10, true, -5, false, -3},
                                                       {20, true, -5, false, -2},
                                                       {30, true, -7, true, 0},
                                                       {40, true, -5, false, 2},
                                                       {49, true, -5, false, 3},
                                                       {50, true, -5, false, 5}}};

constexpr std::array<HitZone, 7> kTopRacketHits = {{{0, true, 5, false, -5},
                                                    {10, true, 5, false, -3},
                                                    {20, true, 5, false, -2},
                                                    {30, true, 7, true, 0},
                                                    {40, true, 5, false, 2},
                                                    {49, true, 5, false, 3},
                                                    {50, true, 5, false, 5}}};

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
// may press it early. Training leaves it in force even after a hit, on
// purpose: one press returns every later ball that lands on the racket.
void Tennis::HitRacket1() {
  if (!Level(state.racket1Y, state.ballY)) return;
  const int o = state.ballX - state.racket1X;
  const bool twoPlayers = mode == Mode::kTwoPlayer;
  if (twoPlayers) {
    Deflect(state, kBottomRacketHits, o);
  } else {
    Deflect(state, kSinglePlayerHits, o);
  }
  if (o >= 1 && o <= (twoPlayers ? kRacketWidth : kRacketWidth - 1)) {
    Sound(kHitTone_hz, kHitTone_ms);
    if (mode != Mode::kTraining) state.command = NoCommand;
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
