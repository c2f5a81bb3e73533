// The three modes: scoring, the wall, the serve, training, what carries over.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <sstream>
#include <string>

#include "tests/game/game_rig.h"

namespace quorvalent::testing {
namespace {

constexpr int16_t kRandomX = -1;  // the training serve: 60 + the draw

// The wall's sideways step for each of its seven draws.
constexpr std::array<int16_t, 7> kWallSideways = {0, -2, -3, -5, 2, 3, 5};

// A ball placed while frame 1 holds, that the frame's move takes to where
// it scores (or just does not).
struct ScoreCase {
  const char* name;
  void (Tennis::*game)();
  int16_t x, y, dx, dy;
  int16_t score2, score1;
  int16_t servedX, servedY;  // where the next ball is put
};

class Scoring : public ::testing::TestWithParam<ScoreCase> {};

TEST_P(Scoring, OnePointAndTheNextBall) {
  const ScoreCase& c = GetParam();
  const bool training = c.game == &Tennis::TrainingGame;
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.atHold(1, [&](GameState& s) {
    s.ballX = c.x;
    s.ballY = c.y;
    s.ballDX = c.dx;
    s.ballDY = c.dy;
  });
  // Frame 2, the last, keeps the ball still so that only frame 1 scores.
  rig.atHold(2, [](GameState& s) { s.ballDX = s.ballDY = 0; });
  rig.key(1, kEscapeKey);
  rig.play(c.game);

  const GameState& s = rig.tennis.state;
  ASSERT_EQ(rig.framesOfLastGame(), 2);
  const Snapshot& after = rig.hold(2);
  EXPECT_EQ(after.score2, c.score2);
  EXPECT_EQ(after.score1, c.score1);
  const bool point = c.score2 + c.score1 > 0;
  const int period_ms = training ? 600 : 500;
  EXPECT_EQ(after.t_ms, period_ms + (point ? 1000 : 0));
  const auto tones = rig.tonesOf(5000);
  ASSERT_EQ(tones.size(), point ? 1u : 0u);
  if (point) {
    EXPECT_EQ(tones[0].start_ms, 500);
    EXPECT_EQ(tones[0].stop_ms, 1500);
  }
  EXPECT_EQ(s.scoreText2.view(), std::to_string(c.score2));
  EXPECT_EQ(s.scoreText1.view(), std::to_string(c.score1));
  if (!point) {
    EXPECT_EQ(after.ballX, c.x + c.dx);
    EXPECT_EQ(after.ballY, c.y + c.dy);
    return;
  }
  if (c.servedX == kRandomX) {
    ASSERT_FALSE(rig.draws.empty());
    EXPECT_EQ(after.ballX, 60 + rig.draws.back());
    EXPECT_EQ(after.ballDY, 7);
  } else {
    EXPECT_EQ(after.ballX, c.servedX);
    EXPECT_EQ(after.ballDY, 0);
  }
  EXPECT_EQ(after.ballY, c.servedY);
  EXPECT_EQ(after.ballDX, 0);
}

const ScoreCase kScoreCases[] = {
    // The wall stands for score2, the player for score1.
    {"WallLeftTop", &Tennis::WallGame, 62, 100, -3, 0, 1, 0, 325, 440},
    {"WallLeftBottom", &Tennis::WallGame, 62, 300, -3, 0, 0, 1, 325, 440},
    {"WallRightTop", &Tennis::WallGame, 578, 100, 3, 0, 1, 0, 325, 440},
    {"WallRightBottom", &Tennis::WallGame, 578, 300, 3, 0, 0, 1, 325, 440},
    // Faster than any ball the game makes, so that it passes the wall.
    {"WallPastTheWall", &Tennis::WallGame, 325, 21, 0, -22, 0, 1, 325, 440},
    {"WallMissed", &Tennis::WallGame, 325, 478, 0, 5, 1, 0, 325, 440},
    {"WallOnTheLeftLine", &Tennis::WallGame, 63, 300, -3, 0, 0, 0, 0, 0},
    {"WallOnTheRightLine", &Tennis::WallGame, 577, 300, 3, 0, 0, 0, 0, 0},
    {"WallOnTheBottomLine", &Tennis::WallGame, 325, 475, 0, 5, 0, 0, 0, 0},
    {"WallSideBeforeEnd", &Tennis::WallGame, 62, 478, -3, 5, 0, 1, 325, 440},
    // The player on whose half the ball left scores and serves; past an end
    // line the opponent scores and the one who missed serves.
    {"PairLeftTop", &Tennis::TwoPlayerGame, 62, 100, -3, 0, 1, 0, 325, 40},
    {"PairLeftBottom", &Tennis::TwoPlayerGame, 62, 300, -3, 0, 0, 1, 325, 440},
    {"PairRightTop", &Tennis::TwoPlayerGame, 578, 100, 3, 0, 1, 0, 325, 40},
    {"PairRightBottom", &Tennis::TwoPlayerGame, 578, 300, 3, 0, 0, 1, 325, 440},
    {"PairTopMissed", &Tennis::TwoPlayerGame, 325, 3, 0, -5, 0, 1, 325, 40},
    {"PairBottomMissed", &Tennis::TwoPlayerGame, 325, 478, 0, 5, 1, 0, 325, 440},
    {"PairOnTheLeftLine", &Tennis::TwoPlayerGame, 63, 100, -3, 0, 0, 0, 0, 0},
    {"PairOnTheRightLine", &Tennis::TwoPlayerGame, 577, 300, 3, 0, 0, 0, 0, 0},
    {"PairOnTheTopLine", &Tennis::TwoPlayerGame, 325, 5, 0, -5, 0, 0, 0, 0},
    {"PairOnTheBottomLine", &Tennis::TwoPlayerGame, 325, 475, 0, 5, 0, 0, 0, 0},
    {"PairSideBeforeEnd", &Tennis::TwoPlayerGame, 62, 3, -3, -5, 1, 0, 325, 40},
    // Top and left count for score2, bottom and right for score1.
    {"TrainingTop", &Tennis::TrainingGame, 325, 3, 0, -5, 1, 0, kRandomX, 0},
    {"TrainingBottom", &Tennis::TrainingGame, 325, 478, 0, 7, 0, 1, kRandomX, 0},
    {"TrainingLeft", &Tennis::TrainingGame, 62, 100, -3, 7, 1, 0, kRandomX, 0},
    {"TrainingRight", &Tennis::TrainingGame, 578, 100, 3, 7, 0, 1, kRandomX, 0},
    {"TrainingOnTheTopLine", &Tennis::TrainingGame, 325, 5, 0, -5, 0, 0, 0, 0},
    {"TrainingOnTheLeftLine", &Tennis::TrainingGame, 63, 100, -3, 7, 0, 0, 0, 0},
    {"TrainingOnTheRightLine", &Tennis::TrainingGame, 577, 100, 3, 7, 0, 0, 0, 0},
    {"TrainingOnTheBottomLine", &Tennis::TrainingGame, 325, 473, 0, 7, 0, 0, 0, 0},
    {"TrainingEndBeforeSide", &Tennis::TrainingGame, 62, 478, -3, 7, 0, 1, kRandomX, 0},
};

INSTANTIATE_TEST_SUITE_P(EveryRule, Scoring, ::testing::ValuesIn(kScoreCases),
                         [](const ::testing::TestParamInfo<ScoreCase>& info) {
                           return std::string(info.param.name);
                         });

// The serve in the wall game, returned by the centre of the racket: up at 5
// a frame, reflected in the first frame that finds it above y 20, with the
// 50 Hz beep, and down again at 5.
TEST(Wall, AReturnedBallIsReflectedByTheWall) {
  GameRig rig;
  rig.key(1, kEnterKey);
  rig.escapeWhen([](const Snapshot& s) { return s.ballDY > 0 && s.ballY >= 60; });
  rig.play(&Tennis::WallGame);

  int bounce = 0;
  for (int f = 3; f <= rig.framesOfLastGame(); ++f) {
    const Snapshot& s = rig.hold(f);
    if (s.ballDY < 0) {
      EXPECT_EQ(s.ballY, 440 - 5 * (f - 2));
      EXPECT_EQ(s.ballDY, -5);
      EXPECT_EQ(s.ballX, 325);
    } else if (bounce == 0) {
      bounce = f - 1;
    }
  }
  ASSERT_NE(bounce, 0);
  EXPECT_EQ(rig.hold(bounce).ballY, 15);
  const Snapshot& down = rig.hold(bounce + 1);
  EXPECT_EQ(down.ballDY, 5);
  EXPECT_EQ(down.ballY, 20);
  ASSERT_EQ(rig.draws.size(), 1u);
  EXPECT_EQ(down.ballDX, kWallSideways.at(rig.draws[0]));
  const auto beeps = rig.tonesOf(50);
  ASSERT_EQ(beeps.size(), 1u);
  EXPECT_EQ(beeps[0].start_ms, rig.hold(bounce).t_ms + kFrameHold_ms);
  EXPECT_EQ(beeps[0].stop_ms - beeps[0].start_ms, 100);
  EXPECT_EQ(down.t_ms - rig.hold(bounce).t_ms, 600);
  EXPECT_EQ(rig.tennis.state.score2 + rig.tennis.state.score1, 0);
}

// Each of the seven draws gives its own sideways step after the wall.
TEST(Wall, TheDrawDecidesTheSidewaysStep) {
  std::set<int> seen;
  for (uint64_t seed = 1; seen.size() < kWallSideways.size() && seed < 200; ++seed) {
    GameRig rig(seed);
    rig.atHold(1, [](GameState& s) {
      s.ballY = 17;
      s.ballDY = -5;
    });
    rig.key(1, kEscapeKey);
    rig.play(&Tennis::WallGame);
    ASSERT_EQ(rig.draws.size(), 1u);
    const int draw = rig.draws[0];
    seen.insert(draw);
    EXPECT_EQ(rig.tennis.state.draw, draw);
    EXPECT_EQ(rig.hold(2).ballDX, kWallSideways.at(draw)) << "draw " << draw;
    EXPECT_EQ(rig.hold(2).ballDY, 5);
  }
  EXPECT_EQ(seen.size(), kWallSideways.size());
}

// A wall ball left without a hit passes the racket and counts for the wall.
TEST(Wall, AMissedBallCountsForTheWall) {
  GameRig rig;
  rig.atHold(1, [](GameState& s) {
    s.ballY = 430;
    s.ballDY = 5;
  });
  rig.escapeWhen([](const Snapshot& s) { return s.score2 + s.score1 > 0; });
  rig.play(&Tennis::WallGame);
  EXPECT_EQ(rig.tennis.state.score2, 1);
  EXPECT_EQ(rig.tennis.state.score1, 0);
  EXPECT_EQ(rig.tonesOf(5000).size(), 1u);
}

// The two-player serve: the first draw decides who serves.
struct ServeCase {
  const char* name;
  uint32_t draw;
  int16_t ballY;      // where the ball waits for the serve
  uint8_t hitKey;     // the server's
  int16_t returnDY;   // the serve from the centre of the racket
  int16_t returnedY;  // where it is a frame later
};

class TwoPlayerServe : public ::testing::TestWithParam<ServeCase> {};

// The menu key "2" is still in force: the first frame brings the bottom
// racket down from 430 to the serve line and consumes it.
TEST_P(TwoPlayerServe, TheFirstFrameBringsTheBottomRacketToTheServe) {
  const ServeCase& c = GetParam();
  GameRig rig(SeedForFirstDraw(2, c.draw));
  rig.fromMenu('2');
  rig.key(1, kEscapeKey);
  rig.play(&Tennis::TwoPlayerGame);
  ASSERT_EQ(rig.framesOfLastGame(), 2);
  EXPECT_EQ(rig.hold(1).racket1Y, 430);
  EXPECT_EQ(rig.hold(1).command, '2');
  EXPECT_EQ(rig.hold(1).ballX, 325);
  EXPECT_EQ(rig.hold(1).ballY, c.ballY);
  EXPECT_EQ(rig.hold(1).racket2Y, 40);
  EXPECT_EQ(rig.tennis.state.racket1Y, 440);
  EXPECT_EQ(rig.tennis.state.draw, static_cast<int16_t>(c.draw));
}

// Served from the centre of the racket: 7 pixels a frame.
TEST_P(TwoPlayerServe, TheCentreOfTheRacketReturnsFaster) {
  const ServeCase& c = GetParam();
  GameRig rig(SeedForFirstDraw(2, c.draw));
  rig.fromMenu('2');
  rig.key(1, c.hitKey);
  rig.key(1200, kEscapeKey);
  rig.play(&Tennis::TwoPlayerGame);
  ASSERT_EQ(rig.framesOfLastGame(), 4);
  EXPECT_EQ(rig.hold(3).ballDY, c.returnDY);
  EXPECT_EQ(rig.hold(3).ballY, c.returnedY);
  EXPECT_EQ(rig.hold(3).command, NoCommand);
}

INSTANTIATE_TEST_SUITE_P(Draws, TwoPlayerServe,
                         ::testing::Values(ServeCase{"TopServes", 0, 40, kTabKey, 7, 47},
                                           ServeCase{"BottomServes", 1, 440, kEnterKey, -7, 433}),
                         [](const ::testing::TestParamInfo<ServeCase>& info) {
                           return std::string(info.param.name);
                         });

// Without a key every ball falls straight down and is missed: 15 to score1,
// and "3" is still in force for the menu to start training again.
TEST(Training, WithoutAKeyEveryBallIsMissed) {
  GameRig rig;
  rig.fromMenu('3');
  rig.play(&Tennis::TrainingGame);
  const GameState& s = rig.tennis.state;
  EXPECT_EQ(s.score2, 0);
  EXPECT_EQ(s.score1, 15);
  EXPECT_EQ(s.command, '3');
  EXPECT_EQ(s.scoreText1.view(), "15");
  // From y 0 a ball passes 480 in its 69th frame.
  EXPECT_EQ(rig.framesOfLastGame(), 15 * 69);
  EXPECT_EQ(rig.backend.nowMs(), 15 * 69 * 600 + 15 * 1000);
  ASSERT_EQ(rig.draws.size(), 14u + 1u);  // one per new ball, the last unseen
  EXPECT_EQ(rig.hold(1).ballX, 325);      // the first ball falls where the last game left it
  for (int f = 1; f <= rig.framesOfLastGame(); ++f) {
    const Snapshot& h = rig.hold(f);
    const int ball = (f - 1) / 69;
    EXPECT_EQ(h.ballY, 7 * ((f - 1) % 69)) << "frame " << f;
    EXPECT_EQ(h.ballDX, 0);
    EXPECT_EQ(h.ballDY, 7);
    if (ball > 0) {
      EXPECT_EQ(h.ballX, 60 + rig.draws[ball - 1]) << "frame " << f;
    }
    EXPECT_EQ(h.score1, ball);
  }
  for (int draw : rig.draws) {
    EXPECT_GE(draw, 0);
    EXPECT_LT(draw, 520);
  }
}

// One press of Enter returns every later ball that lands on the racket. The
// command stays in force, so every frame with the ball level beeps, also the
// frame after a return, when the ball on its way up is still within reach.
TEST(Training, OneEnterReturnsEveryBallThatLandsOnTheRacket) {
  GameRig rig(3);
  rig.fromMenu('3');
  rig.key(1, kEnterKey);
  int returns = 0;
  int landed = 0;
  std::size_t levelBeeps = 0;
  rig.escapeWhen([&](const Snapshot& s) { return s.score2 + s.score1 >= 14; });
  rig.play(&Tennis::TrainingGame);
  for (int f = 2; f < rig.framesOfLastGame(); ++f) {
    const Snapshot& h = rig.hold(f);
    EXPECT_EQ(h.command, kEnterKey);
    const int o = h.ballX - h.racket1X;
    if (h.ballY >= 436 && h.ballY <= 444 && o >= 1 && o <= 49) ++levelBeeps;
    const bool onTheRacket = h.ballY == 441 && h.ballDY > 0 && o >= 0 && o <= 50 && o % 10 != 0;
    if (!onTheRacket) continue;
    ++landed;
    if (rig.hold(f + 1).ballDY == -5) ++returns;
  }
  EXPECT_GE(landed, 2);
  EXPECT_EQ(returns, landed);
  EXPECT_EQ(rig.tonesOf(100).size(), levelBeeps);
  EXPECT_GT(levelBeeps, static_cast<std::size_t>(landed));
}

// What the next game keeps from the one before.
struct CarryCase {
  const char* name;
  void (Tennis::*first)();
  uint8_t key;  // pressed in the first game
  void (Tennis::*second)();
  int16_t racket1DX, racket2DX;  // in the second game
};

class CarryOver : public ::testing::TestWithParam<CarryCase> {};

TEST_P(CarryOver, RacketSpeeds) {
  const CarryCase& c = GetParam();
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.key(1, c.key);
  rig.key(501, kEscapeKey);
  rig.play(c.first);
  rig.fromMenu(NoCommand);
  rig.key(rig.backend.nowMs() + 1, kEscapeKey);
  rig.play(c.second);
  ASSERT_EQ(rig.framesOfLastGame(), 2);
  EXPECT_EQ(rig.hold(1).racket1DX, c.racket1DX);
  EXPECT_EQ(rig.hold(1).racket2DX, c.racket2DX);
  EXPECT_EQ(rig.hold(2).racket1X, 300 + c.racket1DX);
}

INSTANTIATE_TEST_SUITE_P(
    Games, CarryOver,
    ::testing::Values(
        CarryCase{"WallToTraining", &Tennis::WallGame, '6', &Tennis::TrainingGame, 6, 0},
        CarryCase{"TrainingToWall", &Tennis::TrainingGame, '4', &Tennis::WallGame, -6, 0},
        CarryCase{"WallToTwoPlayerStopsTheBottom", &Tennis::WallGame, '6', &Tennis::TwoPlayerGame,
                  0, 0},
        CarryCase{"TwoPlayerToTwoPlayerKeepsTheTop", &Tennis::TwoPlayerGame, 'f',
                  &Tennis::TwoPlayerGame, 0, 6},
        CarryCase{"TwoPlayerToWallKeepsTheTop", &Tennis::TwoPlayerGame, 's', &Tennis::WallGame, 0,
                  -6}),
    [](const ::testing::TestParamInfo<CarryCase>& info) { return std::string(info.param.name); });

// A game left with the ball moving sideways: the next wall game's serve
// drifts along y 440 until it leaves past the right line, for score1.
TEST(CarryOver, ASidewaysStepDriftsTheNextWallServe) {
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.tennis.state.racket1X = 280;  // o = 45: sideways by 3
  rig.key(1, kEnterKey);
  rig.key(501, kEscapeKey);
  rig.play(&Tennis::WallGame);
  ASSERT_EQ(rig.tennis.state.ballDX, 3);

  rig.fromMenu('1');
  rig.escapeWhen([](const Snapshot& s) { return s.score1 > 0; });
  rig.play(&Tennis::WallGame);
  EXPECT_EQ(rig.hold(1).ballX, 325);
  EXPECT_EQ(rig.hold(1).ballY, 440);
  EXPECT_EQ(rig.hold(2).ballX, 328);
  EXPECT_EQ(rig.hold(2).ballY, 440);
  const GameState& s = rig.tennis.state;
  EXPECT_EQ(s.score1, 1);
  EXPECT_EQ(s.score2, 0);
  // (581 - 325) / 3 frames to pass the line.
  EXPECT_EQ(rig.hold(87).score1, 1);
  EXPECT_EQ(rig.hold(86).score1, 0);
  EXPECT_EQ(s.ballX, 325);
  EXPECT_EQ(s.ballDX, 0);
}

// A short scripted wall game, every tenth frame and the tones: a regression
// guard for the whole cycle. The player serves, moves right a little, and
// leaves the ball from the wall alone.
TEST(Golden, AShortWallGame) {
  GameRig rig(4);
  rig.tennis.state.name1.assign("Ann");
  rig.key(1, kEnterKey);
  rig.key(1001, '6');
  rig.key(3001, '5');
  rig.escapeWhen([](const Snapshot& s) { return s.score2 + s.score1 > 0; });
  rig.play(&Tennis::WallGame);
  std::ostringstream trace;
  const int frames = rig.framesOfLastGame();
  for (int f = 1; f <= frames; f = f + 10 <= frames || f == frames ? f + 10 : frames) {
    const Snapshot& s = rig.hold(f);
    trace << f << ": " << s.t_ms << ' ' << s.ballX << ',' << s.ballY << ' ' << s.ballDX << ','
          << s.ballDY << ' ' << s.racket1X << ' ' << s.score2 << ':' << s.score1 << '\n';
  }
  for (const auto& span : rig.backend.tones()) {
    trace << span.freq_hz << " Hz " << span.start_ms << ".." << span.stop_ms << '\n';
  }
  // Served from the centre, the ball goes straight up, comes off the wall
  // 3 pixels a frame to the left and leaves past the left line low in the
  // bottom half: a point for the player.
  EXPECT_EQ(trace.str(),
            "1: 0 325,440 0,0 300 0:0\n"
            "11: 5100 325,395 0,-5 324 0:0\n"
            "21: 10100 325,345 0,-5 324 0:0\n"
            "31: 15100 325,295 0,-5 324 0:0\n"
            "41: 20100 325,245 0,-5 324 0:0\n"
            "51: 25100 325,195 0,-5 324 0:0\n"
            "61: 30100 325,145 0,-5 324 0:0\n"
            "71: 35100 325,95 0,-5 324 0:0\n"
            "81: 40100 325,45 0,-5 324 0:0\n"
            "91: 45200 313,35 -3,5 324 0:0\n"
            "101: 50200 283,85 -3,5 324 0:0\n"
            "111: 55200 253,135 -3,5 324 0:0\n"
            "121: 60200 223,185 -3,5 324 0:0\n"
            "131: 65200 193,235 -3,5 324 0:0\n"
            "141: 70200 163,285 -3,5 324 0:0\n"
            "151: 75200 133,335 -3,5 324 0:0\n"
            "161: 80200 103,385 -3,5 324 0:0\n"
            "171: 85200 73,435 -3,5 324 0:0\n"
            "177: 89200 325,440 0,0 324 0:1\n"
            "100 Hz 1000..1100\n"
            "50 Hz 43600..43700\n"
            "5000 Hz 87700..88700\n");
}

}  // namespace
}  // namespace quorvalent::testing
