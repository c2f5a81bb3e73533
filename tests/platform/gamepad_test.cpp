// Gamepads: the one table of what each control gives, the players by slot,
// the dead zone, held directions repeating as held keys, and letting go.
#include "platform/base/gamepad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace quorvalent {
namespace {

class LogSink final : public InputSink {
 public:
  void keyPressed(PcKey key) override { log += static_cast<char>(key.ascii); }
  void breakPressed() override { log += "<break>"; }
  std::string log;
};

class GamepadTest : public ::testing::Test {
 protected:
  PadState with(PadControl control) {
    PadState state;
    state.pressed[static_cast<std::size_t>(control)] = true;
    return state;
  }
  void show(int slot, const PadState& state) { pads.update(slot, state, now_ms, gate, sink); }
  void tap(int slot, PadControl control) {
    show(slot, with(control));
    show(slot, {});
  }
  void advance(int64_t ms) {
    now_ms += ms;
    pads.repeat(now_ms, gate, sink);
  }

  Gamepads pads;
  KeyGate gate;
  LogSink sink;
  int64_t now_ms = 1000;
};

struct Case {
  ScreenKind screen;
  int pads;  // plugged in, slots 0 ..
  int slot;  // the one pressed
  PadControl control;
  const char* keys;  // what a press and release sends
};

class WhatAControlGives : public GamepadTest, public ::testing::WithParamInterface<Case> {};

TEST_P(WhatAControlGives, OnItsScreen) {
  const Case& c = GetParam();
  for (int i = 0; i < c.pads; ++i) ASSERT_EQ(pads.attach(), i);
  pads.setScreen(c.screen);
  tap(c.slot, c.control);
  EXPECT_EQ(sink.log, c.keys);
}

using enum ScreenKind;
using enum PadControl;
INSTANTIATE_TEST_SUITE_P(
    Table, WhatAControlGives,
    ::testing::Values(
        Case{kTitle, 1, 0, kA, " "}, Case{kTitle, 1, 0, kStart, " "}, Case{kTitle, 1, 0, kLeft, ""},
        Case{kNameEntry, 1, 0, kA, ""},  // names are typed on a keyboard
        Case{kMenu, 1, 0, kA, "1"}, Case{kMenu, 1, 0, kB, "2"}, Case{kMenu, 1, 0, kX, "3"},
        Case{kMenu, 1, 0, kBack, "\x11"}, Case{kMenu, 2, 1, kB, "2"}, Case{kMenu, 1, 0, kRight, ""},
        Case{kTwoPlayerGame, 2, 0, kRight, "65"}, Case{kTwoPlayerGame, 2, 0, kLeft, "45"},
        Case{kTwoPlayerGame, 2, 0, kUp, "8"}, Case{kTwoPlayerGame, 2, 0, kDown, "2"},
        Case{kTwoPlayerGame, 2, 0, kA, "\r"}, Case{kTwoPlayerGame, 2, 0, kB, "5"},
        Case{kTwoPlayerGame, 2, 0, kStart, "\x1B"}, Case{kTwoPlayerGame, 2, 1, kRight, "fq"},
        Case{kTwoPlayerGame, 2, 1, kLeft, "sq"}, Case{kTwoPlayerGame, 2, 1, kUp, "e"},
        Case{kTwoPlayerGame, 2, 1, kDown, "d"}, Case{kTwoPlayerGame, 2, 1, kA, "\t"},
        Case{kTwoPlayerGame, 2, 1, kY, "q"}, Case{kTwoPlayerGame, 3, 2, kA, ""},
        Case{kWallGame, 1, 0, kRight, "65"}, Case{kWallGame, 2, 1, kRight, "fq"},
        Case{kTrainingGame, 1, 0, kX, "\r"}));

TEST_F(GamepadTest, ALonePadInTheSecondSlotPlaysTheBottomRacketAgainstTheWall) {
  pads.attach();
  pads.attach();
  pads.detach(0, gate, sink);
  pads.setScreen(kWallGame);
  tap(1, kRight);
  pads.setScreen(kTwoPlayerGame);
  tap(1, kRight);
  EXPECT_EQ(sink.log, "65fq");
}

TEST_F(GamepadTest, AHeldDirectionRepeatsAsAHeldKeyAndLettingGoStops) {
  pads.attach();
  pads.setScreen(kWallGame);
  show(0, with(kRight));
  EXPECT_EQ(pads.nextRepeatMs(), now_ms + kRepeatDelay_ms);
  advance(kRepeatDelay_ms - 1);
  EXPECT_EQ(sink.log, "6");
  advance(1);
  EXPECT_EQ(sink.log, "66");
  for (int i = 0; i < 3; ++i) advance(kRepeatEvery_ms);
  EXPECT_EQ(sink.log, "66666");
  advance(kRepeatEvery_ms * 10);  // a late wake-up: one repeat, not a burst
  EXPECT_EQ(sink.log, "666666");
  show(0, {});
  EXPECT_EQ(sink.log, "6666665");
  EXPECT_EQ(pads.nextRepeatMs(), -1);
}

TEST_F(GamepadTest, OnlyTheLastDirectionPressedRepeats) {
  pads.attach();
  pads.setScreen(kWallGame);
  PadState both = with(kRight);
  show(0, both);
  advance(100);
  both.pressed[static_cast<std::size_t>(kUp)] = true;
  show(0, both);
  advance(kRepeatDelay_ms);
  EXPECT_EQ(sink.log, "688");
}

TEST_F(GamepadTest, TheStickHasADeadZoneAndDoesNotFlickerAtItsEdge) {
  pads.attach();
  pads.setScreen(kWallGame);
  const auto stick = [&](float x) {
    PadState state;
    state.stickX = x;
    show(0, state);
  };
  stick(0.45f);
  EXPECT_EQ(sink.log, "");
  stick(0.6f);
  stick(0.4f);  // still pushed: under the press point, over the release point
  EXPECT_EQ(sink.log, "6");
  stick(0.3f);
  EXPECT_EQ(sink.log, "65");
  stick(-0.9f);
  stick(0.9f);  // swung across between two readings: stop, then the other way
  EXPECT_EQ(sink.log,
            "65"
            "45"
            "6");
}

TEST_F(GamepadTest, TwoPadsHoldAtOnceAndEachRepeats) {
  pads.attach();
  pads.attach();
  pads.setScreen(kTwoPlayerGame);
  show(0, with(kLeft));
  show(1, with(kRight));
  advance(kRepeatDelay_ms);
  EXPECT_EQ(sink.log, "4f4f");
}

TEST_F(GamepadTest, APadUnpluggedWhileHeldStopsItsRacketAndItsRepeat) {
  pads.attach();
  pads.attach();
  pads.setScreen(kTwoPlayerGame);
  show(1, with(kRight));
  pads.detach(1, gate, sink);
  EXPECT_EQ(pads.nextRepeatMs(), -1);
  advance(kRepeatDelay_ms * 4);
  EXPECT_EQ(sink.log, "fq");
  // Plugged in again during the game, it is player 2 again.
  EXPECT_EQ(pads.attach(), 1);
  tap(1, kA);
  EXPECT_EQ(sink.log, "fq\t");
}

TEST_F(GamepadTest, WhatIsHeldAsAScreenBeginsGivesNothingThere) {
  pads.attach();
  pads.setScreen(kMenu);
  show(0, with(kB));  // "2": the two-player game begins with B still down
  pads.setScreen(kTwoPlayerGame);
  show(0, {});
  tap(0, kB);
  EXPECT_EQ(sink.log, "25");
}

TEST_F(GamepadTest, RepeatsWaitThroughAPauseWithoutEndingIt) {
  pads.attach();
  pads.setScreen(kWallGame);
  ASSERT_EQ(gate.press({{KeyAction::kPause, {}}}, sink), GateVerdict::kSpent);
  show(0, with(kUp));  // the first press ends the pause and is swallowed
  advance(kRepeatDelay_ms);
  EXPECT_EQ(sink.log, "8");
  EXPECT_FALSE(gate.paused());
}

TEST(PadBindingsText, NamesEachControlAndItsKeysPerScreen) {
  const std::string text = padBindingsText();
  EXPECT_EQ(text.substr(0, text.find('\n')), "left\t\t\t4\ts");
  EXPECT_NE(text.find("A\tSpace\t1\tEnter\tTab\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Back\tSpace\tCtrl+Q\t\t\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kPadControlCount);
}

}  // namespace
}  // namespace quorvalent
