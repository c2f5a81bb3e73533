// Racket keys, clamps and the hit tables, through whole games.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/game/game_rig.h"

namespace quorvalent::testing {
namespace {

// What a level ball does at an offset o along the racket.
struct Deflection {
  bool deflects;
  int16_t ballDY;
  std::optional<int16_t> ballDX;  // nullopt: left as it was
};
constexpr Deflection kNone{false, 0, std::nullopt};

// The hit table: each racket zone with what each column does there.
struct HitRow {
  int firstO, lastO;
  Deflection single;  // HitRacket1 in the wall and training games
  Deflection bottom;  // HitRacket1 in the two-player game
  Deflection top;     // HitRacket2
  bool singleBeeps, pairBeeps;
};

const HitRow kHitTable[] = {
    {-3, -1, kNone, kNone, kNone, false, false},
    {0, 0, {true, -5, -5}, {true, -5, -5}, {true, 5, -5}, false, false},
    {1, 9, {true, -5, -3}, {true, -5, -3}, {true, 5, -3}, true, true},
    {10, 10, kNone, {true, -5, -3}, {true, 5, -3}, true, true},
    {11, 19, {true, -5, -2}, {true, -5, -2}, {true, 5, -2}, true, true},
    {20, 20, kNone, {true, -5, -2}, {true, 5, -2}, true, true},
    {21, 29, {true, -5, {}}, {true, -7, {}}, {true, 7, {}}, true, true},
    {30, 30, kNone, {true, -7, {}}, {true, 7, {}}, true, true},
    {31, 39, {true, -5, 2}, {true, -5, 2}, {true, 5, 2}, true, true},
    {40, 40, kNone, {true, -5, 2}, {true, 5, 2}, true, true},
    {41, 49, {true, -5, 3}, {true, -5, 3}, {true, 5, 3}, true, true},
    {50, 50, {true, -5, 5}, {true, -5, 5}, {true, 5, 5}, false, true},
    {51, 53, kNone, kNone, kNone, false, false},
};

enum class Column { kWall, kTraining, kBottom, kTop };

struct HitCase {
  Column column;
  int o;
  Deflection expected;
  bool beeps;
};

std::vector<HitCase> AllHitCases() {
  std::vector<HitCase> cases;
  for (const HitRow& row : kHitTable) {
    for (int o = row.firstO; o <= row.lastO; ++o) {
      cases.push_back({Column::kWall, o, row.single, row.singleBeeps});
      cases.push_back({Column::kTraining, o, row.single, row.singleBeeps});
      cases.push_back({Column::kBottom, o, row.bottom, row.pairBeeps});
      cases.push_back({Column::kTop, o, row.top, row.pairBeeps});
    }
  }
  return cases;
}

std::string HitCaseName(const ::testing::TestParamInfo<HitCase>& info) {
  static const char* const kNames[] = {"Wall", "Training", "TwoPlayerBottom", "TwoPlayerTop"};
  const int o = info.param.o;
  return std::string(kNames[static_cast<int>(info.param.column)]) + "_o" +
         (o < 0 ? "Minus" + std::to_string(-o) : std::to_string(o));
}

class HitTable : public ::testing::TestWithParam<HitCase> {};

// The ball is put level with the racket, moving sideways by 1 so that a
// table entry that leaves the sideways step alone shows; the first frame
// has the hit key in force.
TEST_P(HitTable, LevelBallAtOffset) {
  const HitCase& c = GetParam();
  GameRig rig;
  void (Tennis::*game)() = &Tennis::WallGame;
  int16_t restingDY = 0;
  uint8_t hitKey = kEnterKey;
  switch (c.column) {
    case Column::kWall:
      rig.atHold(1, [&](GameState& s) { s.racket1X = static_cast<int16_t>(s.ballX - c.o); });
      break;
    case Column::kTraining:
      game = &Tennis::TrainingGame;
      restingDY = 7;
      rig.atHold(1, [&](GameState& s) {
        s.ballX = 325;
        s.ballY = 440;
        s.racket1X = static_cast<int16_t>(325 - c.o);
      });
      break;
    case Column::kBottom:
      game = &Tennis::TwoPlayerGame;
      rig.atHold(1, [&](GameState& s) {
        s.ballY = 440;
        s.racket1Y = 440;
        s.racket1X = static_cast<int16_t>(325 - c.o);
      });
      break;
    case Column::kTop:
      game = &Tennis::TwoPlayerGame;
      hitKey = kTabKey;
      rig.atHold(1, [&](GameState& s) {
        s.ballY = 40;
        s.racket2X = static_cast<int16_t>(325 - c.o);
      });
      break;
  }
  rig.atHold(1, [&](GameState& s) {
    s.ballDX = 1;
    s.command = hitKey;
  });
  rig.key(1150, kEscapeKey);
  rig.play(game);

  ASSERT_GE(rig.framesOfLastGame(), 2);
  const Snapshot& after = rig.hold(2);
  if (c.expected.deflects) {
    EXPECT_EQ(after.ballDY, c.expected.ballDY);
    EXPECT_EQ(after.ballDX, c.expected.ballDX.value_or(1));
  } else {
    EXPECT_EQ(after.ballDY, restingDY);
    EXPECT_EQ(after.ballDX, 1);
  }
  const auto beeps = rig.tonesOf(100);
  if (c.beeps) {
    ASSERT_EQ(beeps.size(), 1u);
    EXPECT_EQ(beeps[0].start_ms, kFrameHold_ms);
    EXPECT_EQ(beeps[0].stop_ms, kFrameHold_ms + 100);
  } else {
    EXPECT_TRUE(beeps.empty());
  }
  // A beep consumes the hit key, except in training.
  const bool consumed = c.beeps && c.column != Column::kTraining;
  EXPECT_EQ(after.command, consumed ? NoCommand : hitKey);
}

INSTANTIATE_TEST_SUITE_P(EveryOffset, HitTable, ::testing::ValuesIn(AllHitCases()), HitCaseName);

// The ball is level with a racket when its centre is within 4 of the
// racket's own Y; the ball sits at the centre of the racket (o = 25).
struct LevelCase {
  bool top;
  int16_t ballY;
  bool hits;
};

class LevelWindow : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelWindow, HitOnlyWithinFourOfTheRacket) {
  const LevelCase& c = GetParam();
  GameRig rig;
  rig.atHold(1, [&](GameState& s) {
    s.ballY = c.ballY;
    s.racket1Y = 440;
    s.command = c.top ? kTabKey : kEnterKey;
  });
  rig.key(1150, kEscapeKey);
  rig.play(c.top ? &Tennis::TwoPlayerGame : &Tennis::WallGame);
  ASSERT_GE(rig.framesOfLastGame(), 2);
  const int16_t returnedDY = c.top ? 7 : -5;
  EXPECT_EQ(rig.hold(2).ballDY, c.hits ? returnedDY : 0);
  EXPECT_EQ(rig.tonesOf(100).size(), c.hits ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(BothRackets, LevelWindow,
                         ::testing::Values(LevelCase{false, 435, false},
                                           LevelCase{false, 436, true}, LevelCase{false, 440, true},
                                           LevelCase{false, 444, true},
                                           LevelCase{false, 445, false}, LevelCase{true, 35, false},
                                           LevelCase{true, 36, true}, LevelCase{true, 44, true},
                                           LevelCase{true, 45, false}));

// Pressing a key once per frame, many times over: the racket stops at its limit.
struct LiftCase {
  void (Tennis::*game)();
  uint8_t key;
  bool top;
  int16_t start, step, limit;
  int presses;
};

class RacketLift : public ::testing::TestWithParam<LiftCase> {};

TEST_P(RacketLift, StopsAtTheLimit) {
  const LiftCase& c = GetParam();
  GameRig rig;
  rig.fromMenu(NoCommand);
  for (int i = 0; i < c.presses; ++i) rig.key(i * kFrameHold_ms + 1, c.key);
  rig.key(c.presses * kFrameHold_ms + 1, kEscapeKey);
  rig.play(c.game);

  ASSERT_EQ(rig.framesOfLastGame(), c.presses + 2);
  for (int press = 0; press <= c.presses; ++press) {
    const Snapshot& s = rig.hold(press + 2);
    const int16_t y = c.top ? s.racket2Y : s.racket1Y;
    const int moved = c.start + c.step * press;
    EXPECT_EQ(y, c.step < 0 ? std::max<int>(moved, c.limit) : std::min<int>(moved, c.limit))
        << "after press " << press;
  }
  // Each press is used once.
  EXPECT_EQ(rig.hold(c.presses + 1).command, c.key);
  EXPECT_EQ(rig.tennis.state.command, kEscapeKey);
  const Snapshot& last = rig.hold(c.presses + 2);
  EXPECT_EQ(c.top ? last.racket2Y : last.racket1Y, c.limit);
}

INSTANTIATE_TEST_SUITE_P(
    BothRackets, RacketLift,
    ::testing::Values(LiftCase{&Tennis::WallGame, '8', false, 440, -10, 280, 20},
                      LiftCase{&Tennis::WallGame, '2', false, 440, 10, 470, 6},
                      LiftCase{&Tennis::TwoPlayerGame, 'e', true, 40, -10, 10, 6},
                      LiftCase{&Tennis::TwoPlayerGame, 'd', true, 40, 10, 200, 20}));

// A speed key pressed once: the racket runs into the side, stays there and
// keeps its speed. Preset speeds show which modes move which racket.
struct SlideCase {
  const char* name;
  void (Tennis::*game)();
  uint8_t key;  // NoCommand: no key, the preset speeds alone
  int16_t preset1DX, preset2DX;
  int16_t final1X, final1DX, final2X, final2DX;
};

class RacketSlide : public ::testing::TestWithParam<SlideCase> {};

TEST_P(RacketSlide, ClampedAtTheSidesKeepingItsSpeed) {
  const SlideCase& c = GetParam();
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.tennis.state.racket1DX = c.preset1DX;
  rig.tennis.state.racket2DX = c.preset2DX;
  if (c.key != NoCommand) rig.key(1, c.key);
  rig.escapeWhen([](const Snapshot& s) { return s.t_ms >= 60 * kFrameHold_ms; });
  rig.play(c.game);

  int16_t low = 0, high = 590;
  for (int f = 1; f <= rig.framesOfLastGame(); ++f) {
    const Snapshot& s = rig.hold(f);
    low = std::min({low, s.racket1X, s.racket2X});
    high = std::max({high, s.racket1X, s.racket2X});
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 590);
  const GameState& s = rig.tennis.state;
  EXPECT_EQ(s.racket1X, c.final1X);
  EXPECT_EQ(s.racket1DX, c.final1DX);
  EXPECT_EQ(s.racket2X, c.final2X);
  EXPECT_EQ(s.racket2DX, c.final2DX);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, RacketSlide,
    ::testing::Values(SlideCase{"BottomRight", &Tennis::WallGame, '6', 0, 0, 590, 6, 300, 0},
                      SlideCase{"BottomLeft", &Tennis::TrainingGame, '4', 0, 0, 0, -6, 300, 0},
                      SlideCase{"TopRight", &Tennis::TwoPlayerGame, 'f', 0, 0, 300, 0, 590, 6},
                      SlideCase{"TopLeft", &Tennis::TwoPlayerGame, 's', 0, 0, 300, 0, 0, -6},
                      SlideCase{"HiddenTopRacketMovesInTheWallGame", &Tennis::WallGame, NoCommand,
                                0, 6, 300, 0, 590, 6},
                      SlideCase{"TopRacketStaysInTraining", &Tennis::TrainingGame, NoCommand, 0, 6,
                                300, 0, 300, 6},
                      // One frame of the preset speed, then the stop key read in frame 2.
                      SlideCase{"Five", &Tennis::WallGame, '5', 6, 0, 306, 0, 300, 0},
                      SlideCase{"Backspace", &Tennis::WallGame, kBackspaceKey, -6, 0, 294, 0, 300,
                                0},
                      SlideCase{"Q", &Tennis::TwoPlayerGame, 'q', 0, 6, 300, 0, 306, 0}),
    [](const ::testing::TestParamInfo<SlideCase>& info) { return std::string(info.param.name); });

// A hit key pressed early stays in force until the ball is level, unless a
// key of the other player replaces it first.
struct EarlyHitCase {
  const char* name;
  bool top;
  uint8_t otherKey;  // NoCommand: nothing replaces the hit key
  bool hits;
};

class EarlyHit : public ::testing::TestWithParam<EarlyHitCase> {};

TEST_P(EarlyHit, StaysInForceUntilReplaced) {
  const EarlyHitCase& c = GetParam();
  GameRig rig;
  rig.fromMenu(NoCommand);
  // The ball comes at the racket from 40 pixels away, level 8 frames later.
  rig.atHold(1, [&](GameState& s) {
    s.racket1Y = 440;
    s.ballY = c.top ? 80 : 400;
    s.ballDY = c.top ? -5 : 5;
  });
  rig.key(1, c.top ? kTabKey : kEnterKey);
  if (c.otherKey != NoCommand) rig.key(501, c.otherKey);
  rig.escapeWhen([](const Snapshot& s) { return s.t_ms >= 6000; });
  rig.play(&Tennis::TwoPlayerGame);

  bool returned = false;
  for (int f = 1; f <= rig.framesOfLastGame(); ++f) {
    const int16_t dy = rig.hold(f).ballDY;
    returned = returned || (c.top ? dy > 0 : dy < 0);
  }
  EXPECT_EQ(returned, c.hits);
  EXPECT_EQ(rig.tonesOf(100).size(), c.hits ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    TwoPlayers, EarlyHit,
    ::testing::Values(EarlyHitCase{"EnterAlone", false, NoCommand, true},
                      EarlyHitCase{"EnterReplacedByTopRacketKey", false, 'f', false},
                      EarlyHitCase{"TabAlone", true, NoCommand, true},
                      EarlyHitCase{"TabReplacedByBottomRacketKey", true, '6', false}),
    [](const ::testing::TestParamInfo<EarlyHitCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace quorvalent::testing
