// The frame cycle all three modes share, the court and the scenes.
#include <array>
#include <string_view>

#include "game/court.h"
#include "game/tennis.h"

namespace quorvalent {

namespace {

constexpr int kHold_ms = 500;
constexpr int kTrainingExtra_ms = 100;
constexpr int kPointTone_hz = 5000;
constexpr int kPointTone_ms = 1000;

struct Rect {
  int16_t x1, y1, x2, y2;
};

// The margins around each court, blacked out in this order, then the white
// border lines. Corners are given as they were laid out, in either order.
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

template <std::size_t NBars, std::size_t NLines>
void DrawMargins(Platform& platform, const std::array<Rect, NBars>& bars,
                 const std::array<Rect, NLines>& lines) {
  for (const Rect& r : bars) platform.Bar(r.x1, r.y1, r.x2, r.y2);
  for (const Rect& r : lines) platform.Line(r.x1, r.y1, r.x2, r.y2);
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

void Tennis::DrawRacket1() {
  platform.SetFillStyle(kInterleaveFill, kRacketColor);
  platform.Bar(state.racket1X, state.racket1Y, state.racket1X + kRacketWidth,
               state.racket1Y + kRacketThickness);
}

void Tennis::DrawRacket2() {
  platform.SetFillStyle(kInterleaveFill, kRacketColor);
  platform.Bar(state.racket2X, state.racket2Y, state.racket2X + kRacketWidth,
               state.racket2Y - kRacketThickness);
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
  switch (mode) {
    case Mode::kWall:
      DrawMargins(platform, kWallBars, kWallLines);
      break;
    case Mode::kTwoPlayer:
      DrawMargins(platform, kTwoPlayerBars, kTwoPlayerLines);
      break;
    case Mode::kTraining:
      DrawMargins(platform, kTrainingBars, kTrainingLines);
      break;
  }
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

// A point: the one-second tone, then a new ball where the mode serves it.
// The two-player game places its ball itself before calling this.
void Tennis::PointReset() {
  Sound(kPointTone_hz, kPointTone_ms);
  switch (mode) {
    case Mode::kWall:
      state.ballX = kServeX;
      state.ballY = kBottomServeY;
      break;
    case Mode::kTraining:
      state.ballY = kDropY;
      state.ballX = static_cast<int16_t>(platform.randomBelow(kRightSideLine - kLeftSideLine) +
                                         kLeftSideLine);
      state.ballDY = kDropDY;
      state.ballDX = 0;
      return;
    case Mode::kTwoPlayer:
      break;
  }
  state.ballDX = 0;
  state.ballDY = 0;
}

// One frame after another until Escape or 15 points. There is no back
// buffer: what the player sees follows from the order of the drawing below.
void Tennis::PlayFrames() {
  for (;;) {
    switch (mode) {
      case Mode::kWall:
        DrawWallScene();
        break;
      case Mode::kTwoPlayer:
        DrawTwoPlayerScene();
        break;
      case Mode::kTraining:
        DrawTrainingScene();
        break;
    }

    if (platform.keyWaiting()) state.command = platform.readKey();

    // Black is the fill in force from here on; the paint-overs below use
    // whatever fill is in force when they run, on purpose (black, or green
    // once a racket has been erased in this frame).
    platform.SetFillStyle(kSolidFill, kMarginColor);
    platform.delayMs(kHold_ms);
    ClearMargins();

    Racket1Keys();
    if (mode == Mode::kTwoPlayer) Racket2Keys();

    if (state.command == kEnterKey) HitRacket1();

    switch (mode) {
      case Mode::kWall:
        WallBounce();
        break;
      case Mode::kTwoPlayer:
        if (state.command == kTabKey) {
          HitRacket2();
        } else {
          PaintBallOver();
        }
        break;
      case Mode::kTraining:
        break;
    }

    EraseRacket1();
    if (mode == Mode::kTwoPlayer) EraseRacket2();

    state.racket1X += state.racket1DX;
    // The wall game moves the hidden top racket too: it keeps its speed.
    if (mode != Mode::kTraining) state.racket2X += state.racket2DX;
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

    switch (mode) {
      case Mode::kWall:
        WallScoring();
        break;
      case Mode::kTwoPlayer:
        TwoPlayerScoring();
        break;
      case Mode::kTraining:
        TrainingScoring();
        platform.delayMs(kTrainingExtra_ms);
        break;
    }

    UpdateScoreTexts();

    if (state.command == kEscapeKey || state.score2 == kWinningScore ||
        state.score1 == kWinningScore) {
      return;
    }
  }
}

}  // namespace quorvalent
