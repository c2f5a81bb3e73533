// The frame cycle: its pace, the margins, the paint-overs and the end.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/game_rig.h"

namespace quorvalent::testing {
namespace {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kGreen = 2;

struct ModeCase {
  const char* name;
  void (Tennis::*game)();
  int period_ms;
  bool topRacket;
};

const ModeCase kModes[] = {
    {"Wall", &Tennis::WallGame, 500, false},
    {"TwoPlayer", &Tennis::TwoPlayerGame, 500, true},
    {"Training", &Tennis::TrainingGame, 600, false},
};

std::string ModeName(const ::testing::TestParamInfo<ModeCase>& info) {
  return info.param.name;
}

class EveryMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(EveryMode, AFramePerHalfSecondWithoutEvents) {
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.tennis.state.ballX = 200;  // a training ball away from the racket
  rig.escapeWhen([](const Snapshot& s) { return s.t_ms >= 3000; });
  rig.play(GetParam().game);
  ASSERT_GE(rig.framesOfLastGame(), 5);
  for (int f = 1; f <= rig.framesOfLastGame(); ++f) {
    EXPECT_EQ(rig.hold(f).t_ms, (f - 1) * GetParam().period_ms) << "frame " << f;
  }
  EXPECT_EQ(rig.backend.nowMs(), rig.framesOfLastGame() * GetParam().period_ms);
}

// Rectangles the scene of the second frame draws again over the margins.
struct Box {
  int x1, y1, x2, y2;
  bool contains(int x, int y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
};

TEST_P(EveryMode, TheCourtEdgesAreBlackAfterTheFirstFrame) {
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.key(1, kEscapeKey);
  bool looked = false;
  rig.duringHold = [&](const Snapshot& s, const FrameBuffer& fb) {
    if (rig.holds.size() != 2) return;
    looked = true;
    std::vector<Box> redrawn = {{120, 235, 520, 245},
                                {s.racket1X, s.racket1Y, s.racket1X + 50, s.racket1Y + 5},
                                {s.ballX - 4, s.ballY - 4, s.ballX + 4, s.ballY + 4}};
    if (GetParam().topRacket) {
      redrawn.push_back({s.racket2X, s.racket2Y - 5, s.racket2X + 50, s.racket2Y});
    }
    const auto expectBlack = [&](int x, int y) {
      for (const Box& box : redrawn) {
        if (box.contains(x, y)) return;
      }
      EXPECT_EQ(fb.pixel(x, y), kBlack) << "at " << x << ", " << y;
    };
    for (int y = 40; y <= 440; ++y) {
      for (int x : {119, 120, 520}) expectBlack(x, y);
    }
    for (int x = 119; x <= 520; ++x) {
      for (int y : {40, 440}) expectBlack(x, y);
    }
    // Inside those edges the court is still green.
    for (auto [x, y] : {std::pair{121, 41}, {519, 41}, {121, 439}, {519, 439}, {200, 100}}) {
      EXPECT_EQ(fb.pixel(x, y), kGreen) << "at " << x << ", " << y;
    }
  };
  rig.play(GetParam().game);
  EXPECT_TRUE(looked);
}

// Scores and names show during the hold; the margins take them away after it.
TEST_P(EveryMode, ScoreTextsLagAFrameAndShowOnlyDuringTheHold) {
  GameRig rig;
  rig.fromMenu(NoCommand);
  GameState& state = rig.tennis.state;
  state.scoreText2.assign("7");  // as the game before left them
  state.scoreText1.assign("15");
  state.name1.assign("Ann");
  rig.key(1, kEscapeKey);
  std::vector<std::string> texts;
  std::vector<bool> lit;
  const auto textLit = [](const FrameBuffer& fb) {
    for (int y = 230; y < 253; ++y) {
      for (int x = 590; x < 606; ++x) {
        if (fb.pixel(x, y) == 15) return true;
      }
    }
    return false;
  };
  rig.duringHold = [&](const Snapshot&, const FrameBuffer& fb) {
    texts.push_back(std::string(state.scoreText2.view()) + ":" +
                    std::string(state.scoreText1.view()));
    lit.push_back(textLit(fb));
  };
  rig.play(GetParam().game);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "7:15");
  EXPECT_EQ(texts[1], "0:0");
  EXPECT_EQ(lit, (std::vector<bool>{true, true}));
  // After the last frame's margins nothing is left of them.
  EXPECT_FALSE(textLit(rig.platform.frameBuffer()));
  EXPECT_EQ(rig.platform.frameBuffer().pixel(585, 453), kBlack);
}

// Escape ends the game after the frame in which it is read, completed.
TEST_P(EveryMode, EscapeEndsTheGameAfterItsFrame) {
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.atHold(1, [](GameState& s) {
    s.racket1DX = 6;
    s.ballX = 200;
    s.ballY = 200;
    s.ballDX = 1;
    s.ballDY = 0;
  });
  rig.key(2 * GetParam().period_ms - 1, kEscapeKey);  // read by frame 3
  rig.play(GetParam().game);
  EXPECT_EQ(rig.framesOfLastGame(), 3);
  EXPECT_EQ(rig.tennis.state.racket1X, 318);
  EXPECT_EQ(rig.tennis.state.ballX, 203);
  EXPECT_EQ(rig.tennis.state.racket1DX, 6);
}

INSTANTIATE_TEST_SUITE_P(Modes, EveryMode, ::testing::ValuesIn(kModes), ModeName);

// A ball falling through y 434 (inside the court) and 441 (centred just
// below it) is painted over in the fill then in force.
struct PaintOverCase {
  const char* name;
  uint8_t command;  // in force from the menu
  int16_t racket1Y;
  uint8_t patch;  // left at (200, 438..439), where the disc at 441 reached the court
};

class PaintOverOnTheCourt : public ::testing::TestWithParam<PaintOverCase> {};

TEST_P(PaintOverOnTheCourt, LeavesTheCourtGreenAroundTheBallsPath) {
  const PaintOverCase& c = GetParam();
  GameRig rig;
  rig.fromMenu(c.command);
  rig.tennis.state.ballX = 200;  // the first training ball falls here
  rig.escapeWhen([](const Snapshot& s) { return s.ballY >= 462; });
  rig.play(&Tennis::TrainingGame);
  EXPECT_EQ(rig.tennis.state.racket1Y, c.racket1Y);
  const FrameBuffer& fb = rig.platform.frameBuffer();
  EXPECT_EQ(fb.pixel(200, 438), c.patch);
  EXPECT_EQ(fb.pixel(200, 439), c.patch);
  EXPECT_EQ(fb.pixel(200, 437), kGreen);  // the ring
  EXPECT_EQ(fb.pixel(200, 436), kGreen);
  EXPECT_EQ(fb.pixel(200, 301), kGreen);
  EXPECT_EQ(fb.pixel(250, 438), kGreen);
}

INSTANTIATE_TEST_SUITE_P(
    Fills, PaintOverOnTheCourt,
    ::testing::Values(
        // The black fill of the margins is in force: the part of the disc on
        // the court stays black inside a green ring, since the court is
        // never redrawn. Higher up, the paint-over is green and leaves no trace.
        PaintOverCase{"ABallJustOutsideTheCourtLeavesADarkPatch", NoCommand, 440, kBlack},
        // "8" lifts the racket onto the court in the first frame; erasing it
        // left the green fill in force, so the court stays as it was.
        PaintOverCase{"AfterARacketWasErasedTheFillIsGreen", '8', 430, kGreen}),
    [](const ::testing::TestParamInfo<PaintOverCase>& info) {
      return std::string(info.param.name);
    });

// Wholly outside the court, the paint-over leaves a green ring in the margin
// until the next frame blacks the margins out.
TEST(PaintOver, ABallInTheMarginLeavesAGreenRingForOneFrame) {
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.key(1000, kEscapeKey);
  std::vector<std::pair<uint8_t, uint8_t>> ringAndCentre;  // at (329, 7) and (325, 7)
  const auto look = [&](const FrameBuffer& fb) {
    ringAndCentre.push_back({fb.pixel(329, 7), fb.pixel(325, 7)});
  };
  rig.duringOtherDelay = [&](int, const FrameBuffer& fb) { look(fb); };
  rig.duringHold = [&](const Snapshot&, const FrameBuffer& fb) { look(fb); };
  rig.play(&Tennis::TrainingGame);
  // Holds and training pauses alternate: hold 1, pause 1, hold 2, pause 2, ...
  ASSERT_GE(ringAndCentre.size(), 6u);
  EXPECT_EQ(ringAndCentre[2], (std::pair<uint8_t, uint8_t>{15, 15}));  // the ball at y 7
  EXPECT_EQ(ringAndCentre[2 + 1], (std::pair<uint8_t, uint8_t>{kGreen, kBlack}));  // painted over
  EXPECT_EQ(ringAndCentre[4].first, kGreen);  // still there in the next frame's picture
  EXPECT_EQ(ringAndCentre[5].first, kBlack);  // gone with that frame's margins
}

// A racket lifted onto the court is painted green again in every frame, so
// it leaves no trace where it was; down on its line the margins take it.
TEST(Margins, ARacketOnTheCourtLeavesNoTrace) {
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.key(1, '8');
  rig.key(501, '6');
  rig.escapeWhen([](const Snapshot& s) { return s.racket1X >= 360; });
  bool looked = false;
  rig.duringHold = [&](const Snapshot& s, const FrameBuffer& fb) {
    if (s.racket1X < 360) return;
    looked = true;
    for (int y = 430; y <= 435; ++y) {
      for (int x = 300; x < 360; ++x) ASSERT_EQ(fb.pixel(x, y), kGreen) << x << ", " << y;
    }
  };
  rig.play(&Tennis::WallGame);
  EXPECT_TRUE(looked);
  EXPECT_EQ(rig.tennis.state.racket1Y, 430);
}

// The two-player margins leave screen column 0 alone: a top racket parked
// against the left side leaves its pattern there.
TEST(Margins, TwoPlayerRacketLeavesItsMarkInColumnZero) {
  GameRig rig;
  rig.fromMenu(NoCommand);
  rig.key(1, 's');
  rig.key(60 * kFrameHold_ms + 1, 'f');
  rig.escapeWhen([](const Snapshot& s) { return s.command == 'f' && s.racket2X >= 60; });
  rig.play(&Tennis::TwoPlayerGame);
  const FrameBuffer& fb = rig.platform.frameBuffer();
  bool column0 = false;
  for (int y = 35; y <= 40; ++y) {
    column0 = column0 || fb.pixel(0, y) == 11;
    EXPECT_EQ(fb.pixel(1, y), kBlack);
  }
  EXPECT_TRUE(column0);
}

}  // namespace
}  // namespace quorvalent::testing
