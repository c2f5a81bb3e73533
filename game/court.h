#pragma once

// The court's numbers: screen pixels (y downwards), steps in pixels a frame.
#include <cstdint>

#include "platform/base/framebuffer.h"

namespace quorvalent {

// The two green halves, drawn once when a game starts, and the net between them.
inline constexpr int16_t kCourtLeft = 119;
inline constexpr int16_t kCourtRight = 520;
inline constexpr int16_t kCourtTop = 40;
inline constexpr int16_t kCourtBottom = 440;
inline constexpr int16_t kNetLeft = 120;
inline constexpr int16_t kNetTop = 235;
inline constexpr int16_t kNetBottom = 245;

// A ball whose centre passes one of these has left the game.
inline constexpr int16_t kLeftSideLine = 60;
inline constexpr int16_t kRightSideLine = 580;
inline constexpr int16_t kTopEndLine = 0;
inline constexpr int16_t kBottomEndLine = 480;
// Above it lies the top side's half: player 2's, or the wall's.
inline constexpr int16_t kHalfLine = 240;

// Where a ball waits, without speed, to be served.
inline constexpr int16_t kServeX = 325;
inline constexpr int16_t kBottomServeY = 440;
inline constexpr int16_t kTopServeY = 40;

inline constexpr int16_t kBallRadius = 4;

// A racket spans X ... X + width; its Y is the edge that faces the net.
inline constexpr int16_t kRacketWidth = 50;
inline constexpr int16_t kRacketThickness = 5;
// Each racket starts level with its own serve spot, the spot under its middle.
inline constexpr int16_t kRacketHomeX = 300;
inline constexpr int16_t kRacket1HomeY = kBottomServeY;
inline constexpr int16_t kRacket2HomeY = kTopServeY;
// Its right end at the screen's edge.
inline constexpr int16_t kRacketMaxX = kScreenWidth - kRacketWidth;
inline constexpr int16_t kRacketStep = 6;   // sideways, every frame until stopped
inline constexpr int16_t kRacketLift = 10;  // up or down, once a key press
// How far each racket may be lifted, each on its own side of the net.
inline constexpr int16_t kRacket1HighestY = 280;
inline constexpr int16_t kRacket1LowestY = 470;
inline constexpr int16_t kRacket2HighestY = 10;
inline constexpr int16_t kRacket2LowestY = 200;

// A racket is painted over in green only while its left end is in 70 ... 520
// and its Y in 40 ... 435: the window in which the bottom racket's bar
// (Y ... Y + 5) overlaps the court's columns and lies within its rows. The
// court is never redrawn during a game, so there the racket must be wiped
// off; elsewhere the next frame's margins black it out. The top racket,
// drawn upwards from its Y, is tested against the same window; intended.
inline constexpr int16_t kEraseLeftmostX = kNetLeft - kRacketWidth;
inline constexpr int16_t kEraseRightmostX = kCourtRight;
inline constexpr int16_t kEraseTopY = kCourtTop;
inline constexpr int16_t kEraseBottomY = kCourtBottom - kRacketThickness;

// The wall game's wall: a strip across the top; a ball above its lower edge
// bounces.
inline constexpr int16_t kWallTop = 10;
inline constexpr int16_t kWallY = 20;
inline constexpr int16_t kWallBounceDY = 10;

// Training drops each new ball from the top, between the side lines.
inline constexpr int16_t kDropY = 0;
inline constexpr int16_t kDropDY = 7;

inline constexpr int16_t kWinningScore = 15;

// The speaker's signals; the game waits while each sounds.
inline constexpr int kHitTone_hz = 100;
inline constexpr int kHitTone_ms = 100;
inline constexpr int kWallTone_hz = 50;
inline constexpr int kWallTone_ms = 100;
inline constexpr int kPointTone_hz = 5000;
inline constexpr int kPointTone_ms = 1000;

// Where the score texts and the names stand.
inline constexpr int16_t kScoreTextX = 590;
inline constexpr int16_t kScoreText2Y = 230;
inline constexpr int16_t kScoreText1Y = 245;
inline constexpr int16_t kName2X = 0;
inline constexpr int16_t kName2Y = 10;
inline constexpr int16_t kName1X = 584;
inline constexpr int16_t kName1Y = 450;

// What each part of the picture is drawn in.
inline constexpr int kCourtColor = kGreen;
inline constexpr int kMarginColor = kBlack;
inline constexpr int kLineColor = kWhite;  // the border lines and the texts
inline constexpr int kNetColor = kWhite;
inline constexpr int kRacketColor = kLightCyan;
inline constexpr int kWallColor = kBrown;
inline constexpr int kBallColor = kWhite;

}  // namespace quorvalent
