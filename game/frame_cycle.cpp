// The frame cycle all three modes share, the court and the scenes.
#include <array>
#include <string_view>

#include "game/court.h"
#include "game/keys.h"
#include "game/tennis.h"

namespace quorvalent {

namespace {

bool BallLeftBy(const GameState& state, Exit exit) {
  switch (exit) {
    case Exit::kLeftLine:
      return state.ballX < kLeftSideLine;
    case Exit::kRightLine:
      return state.ballX > kRightSideLine;
    case Exit::kTopLine:
      return state.ballY < kTopEndLine;
    case Exit::kBottomLine:
      return state.ballY > kBottomEndLine;
  }
  return false;
}

// "0" ... "15" without touching the heap; other values leave the text as it is.
void SetScoreText(ScoreText& text, int16_t score) {
  if (score < 0 || score > kWinningScore) return;
  std::array<char, 2> digits{};
  std::size_t length = 0;
  if (score >= 10) digits[length++] = '1';
  digits[length++] = static_cast<char>('0' + score % 10);
  text.assign(std::string_view(digits.data(), length));
}

}  // namespace

// The two halves in the fill in force at mode entry. The screen is not
// cleared first: the halves cover the menu's box and the net covers the rows
// between them.
void Tennis::DrawCourt() {
  platform.Bar(kCourtLeft, kCourtTop, kCourtRight, kNetTop);
  platform.Bar(kCourtLeft, kNetBottom, kCourtRight, kCourtBottom);
}

void Tennis::DrawNet() {
  platform.SetFillStyle(kInterleaveFill, kNetColor);
  platform.Bar(kNetLeft, kNetTop, kCourtRight, kNetBottom);
}

// Solid white inside, outline in the colour in force.
void Tennis::DrawBall() {
  platform.SetFillStyle(kSolidFill, kBallColor);
  platform.FillEllipse(state.ballX, state.ballY, kBallRadius, kBallRadius);
}

// Intended: these are the texts of the previous frame's scores, so a point
// shows one frame late, and the first frame of a game still shows the texts
// the game before ended with.
void Tennis::DrawScoreTexts() {
  platform.OutTextXY(kScoreTextX, kScoreText2Y, state.scoreText2.view());
  platform.OutTextXY(kScoreTextX, kScoreText1Y, state.scoreText1.view());
}

void Tennis::DrawWallScene() {
  DrawNet();
  DrawRacket1();
  platform.SetFillStyle(kInterleaveFill, kWallColor);
  platform.Bar(0, kWallY, kScreenWidth, kWallTop);
  DrawBall();
  DrawScoreTexts();
  platform.OutTextXY(kName1X, kName1Y, state.name1.view());
}

void Tennis::DrawTwoPlayerScene() {
  DrawNet();
  DrawRacket1();
  DrawRacket2();
  DrawBall();
  DrawScoreTexts();
  platform.OutTextXY(kName2X, kName2Y, state.name2.view());
  platform.OutTextXY(kName1X, kName1Y, state.name1.view());
}

void Tennis::DrawTrainingScene() {
  DrawNet();
  DrawRacket1();
  DrawBall();
  DrawScoreTexts();
  platform.OutTextXY(kName2X, kName2Y, state.name2.view());
  platform.OutTextXY(kName1X, kName1Y, state.name1.view());
}

// In the fill then in force (solid black) and the colour in force (white).
void Tennis::ClearMargins() {
  for (const Rect& r : rules_->marginBars) platform.Bar(r.x1, r.y1, r.x2, r.y2);
  for (const Rect& r : rules_->marginLines) platform.Line(r.x1, r.y1, r.x2, r.y2);
}

void Tennis::UpdateScoreTexts() {
  SetScoreText(state.scoreText2, state.score2);
  SetScoreText(state.scoreText1, state.score1);
}

void Tennis::Sound(int freq_hz, int length_ms) {
  platform.tone(freq_hz);
  platform.delayMs(length_ms);
  platform.toneOff();
}

// The mode's exits in its order, each a point to one side and a new ball.
// The new ball lies where none of the later tests fires, so a frame scores
// at most one point.
void Tennis::ScorePoints() {
  for (const ExitRule& rule : rules_->exits) {
    if (!BallLeftBy(state, rule.exit)) continue;
    if (rule.pointTo == PointTo::kTopSide ||
        (rule.pointTo == PointTo::kBallsHalf && state.ballY < kHalfLine)) {
      ++state.score2;
    } else {
      ++state.score1;
    }
    (this->*rules_->pointReset)();
  }
}

// One frame after another until Escape or 15 points. There is no back
// buffer: what the player sees follows from the order of the drawing below.
void Tennis::PlayFrames() {
  for (;;) {
    (this->*rules_->drawScene)();

    if (platform.keyWaiting()) state.command = platform.readKey();

    // Black is the fill in force from here on; the paint-overs below use
    // whatever fill is in force when they run, on purpose (black, or green
    // once a racket has been erased in this frame).
    platform.SetFillStyle(kSolidFill, kMarginColor);
    platform.delayMs(kFrameHold_ms);
    ClearMargins();

    Racket1Keys();
    if (rules_->topRacketPlays) Racket2Keys();

    if (state.command == kRacket1Keys.hit) HitRacket1();

    if (rules_->beforePaintOver != nullptr) (this->*rules_->beforePaintOver)();

    EraseRacket1();
    if (rules_->topRacketPlays) EraseRacket2();

    state.racket1X += state.racket1DX;
    if (rules_->topRacketMoves) state.racket2X += state.racket2DX;
    ClampRackets();

    // Intended: a ball centred just outside the court is painted over in the
    // fill in force, so it leaves a dark disc inside a green ring.
    if (kCourtLeft <= state.ballX && state.ballX <= kCourtRight && kCourtTop <= state.ballY &&
        state.ballY <= kCourtBottom) {
      platform.SetFillStyle(kSolidFill, kCourtColor);
    }
    platform.SetColor(kCourtColor);
    platform.FillEllipse(state.ballX, state.ballY, kBallRadius, kBallRadius);
    platform.SetColor(kLineColor);

    state.ballX += state.ballDX;
    state.ballY += state.ballDY;

    ScorePoints();
    if (rules_->extraWait_ms > 0) platform.delayMs(rules_->extraWait_ms);

    UpdateScoreTexts();

    if (state.command == kEndGameKey || state.score2 == kWinningScore ||
        state.score1 == kWinningScore) {
      return;
    }
  }
}

void Tennis::ResetScoresAndRackets() {
  state.score2 = state.score1 = 0;
  state.racket1X = state.racket2X = kRacketHomeX;
  state.racket1Y = kRacket1HomeY;
  state.racket2Y = kRacket2HomeY;
}

}  // namespace quorvalent
