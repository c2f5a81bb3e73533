#pragma once

// What sets one mode apart from the others: the one frame cycle reads it at
// each of its plug points. Each mode's file holds its own rules.
#include <array>
#include <cstdint>
#include <span>

namespace quorvalent {

class Tennis;

struct Rect {
  int16_t x1, y1, x2, y2;
};

// A stretch of the racket, from the previous zone's end + 1 to lastO
// (o = ball x minus the racket's left end), and what it does to the ball:
// the vertical speed away from the racket, and the sideways step.
struct HitZone {
  int16_t lastO;
  bool deflects;
  int16_t speed;
  bool keepsDX;
  int16_t ballDX;
};

// How the rackets hit: their zones, the offsets 1 ... lastBeepO that beep,
// and whether a beep consumes the hit command.
struct HitRules {
  std::span<const HitZone> zones;
  int16_t lastBeepO;
  bool consumesHit;
};

// The lines a ball leaves by, and which side a ball leaving by one scores for.
enum class Exit : uint8_t { kLeftLine, kRightLine, kTopLine, kBottomLine };
enum class PointTo : uint8_t {
  kTopSide,     // score2: player 2, or the wall
  kBottomSide,  // score1: player 1
  kBallsHalf,   // the side whose half the ball left from
};
struct ExitRule {
  Exit exit;
  PointTo pointTo;
};

// The steps of the frame cycle each mode fills in its own way, in the order
// the cycle reaches them.
struct ModeRules {
  void (Tennis::*drawScene)();
  // Blacked out in this order, then the white border lines drawn. Corners
  // are given as they were laid out, in either order.
  std::span<const Rect> marginBars;
  std::span<const Rect> marginLines;
  // The top racket's keys are read and it is erased; its hit, if any, is
  // the mode's beforePaintOver.
  bool topRacketPlays;
  // How the rackets hit (Enter for the bottom one).
  HitRules hits;
  // Between the bottom racket's hit and the racket erase; none if null.
  void (Tennis::*beforePaintOver)();
  // The top racket moves by its speed, shown or not.
  bool topRacketMoves;
  // Tested in this order after the ball has moved.
  std::array<ExitRule, 4> exits;
  // The tone and the new ball after each point.
  void (Tennis::*pointReset)();
  // A wait at the end of every frame, on top of the hold.
  int extraWait_ms;
};

}  // namespace quorvalent
