// Gamepads: the one table of what each control gives, the players by slot,
// the dead zone, held directions repeating as held keys, and letting go.
#include "platform/base/gamepad.h"

#include <gtest/gtest.h>

#include "tests/support/queue_sink.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quorvalent {
namespace {

// Feeds pad readings to Gamepads and compares the keys that come out with an exact expected
// string. The fixture owns one Gamepads, one KeyGate, a recording sink and a clock that moves only
// when a test moves it. A test attaches pads, sets the screen, then sends whole pad states through
// update and passing time through repeat. The later GamepadHold tests swap the recording sink for
// a QueueSink, so that what the game has not yet read can hold a repeat back.
class LogSink final : public InputSink {
 public:
  void keyPressed(PcKey key) override { log += static_cast<char>(key.ascii); }
  void breakPressed() override { log += "<break>"; }
  std::string log;
};

// The pads, gate and sink are shared by every helper, so the log holds all that one test caused,
// in order.
class GamepadTest : public ::testing::Test {
 protected:
  PadState with(PadControl control) {
    PadState state;
    state.pressed[static_cast<std::size_t>(control)] = true;
    return state;
  }
  // Passes the complete state, not a change: a control missing from it counts as let go.
  void show(int slot, const PadState& state) { pads.update(slot, state, now_ms, gate, sink); }
  // Press and release fall on the same millisecond, so a tap cannot start a repeat.
  void tap(int slot, PadControl control) {
    show(slot, with(control));
    show(slot, {});
  }
  // Moves the clock first and then calls repeat once, however large the step, as a single late
  // wake-up would.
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
  // Slots are handed out from 0 upwards; the assertion stops the case if c.slot would not mean the
  // pad the table intends.
  for (int i = 0; i < c.pads; ++i) ASSERT_EQ(pads.attach(), i);
  pads.setScreen(c.screen);
  tap(c.slot, c.control);
  EXPECT_EQ(sink.log, c.keys);
}

using enum ScreenKind;
using enum PadControl;
// A sideways move in a game gives two keys, one on press and one on release: right in slot 0 sends
// "6", then "5". Up and down send one key and nothing on release. A third pad gives nothing in the
// two-player game.
INSTANTIATE_TEST_SUITE_P(
    Table, WhatAControlGives,
    ::testing::Values(
        Case{kTitle, 1, 0, kA, " "}, Case{kTitle, 1, 0, kStart, " "}, Case{kTitle, 1, 0, kLeft, ""},
        Case{kNameEntry, 1, 0, kA, "\r"}, Case{kNameEntry, 1, 0, kStart, "\r"},
        Case{kNameEntry, 1, 0, kUp, "A"}, Case{kNameEntry, 2, 1, kDown, "Z"},
        Case{kNameEntry, 1, 0, kB, "\b"}, Case{kNameEntry, 1, 0, kBack, ""},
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

// With slot 0 empty, the pad in slot 1 sends "65" against the wall, where the table gives "fq" for
// slot 1 when both are plugged in. In the two-player game it goes back to "fq", so the choice
// depends on both the screen and the pads present.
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
  // The first repeat is timed from the now_ms given to update.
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
  // -1 means that no repeat is due, so a caller has no deadline to wait for.
  EXPECT_EQ(pads.nextRepeatMs(), -1);
}

// Right goes down at 1000 and up at 1100. The final step ends at 1100 plus the delay, past the
// time right would have repeated, yet only "8" is added. Right is still held, so no stop key is
// sent either.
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

// From rest, 0.45 does not press but 0.6 does; once pressed, 0.4 holds and 0.3 releases. The gap
// between the two points keeps small wobbles from sending a stream of stop and start keys.
TEST_F(GamepadTest, TheStickHasADeadZoneAndDoesNotFlickerAtItsEdge) {
  pads.attach();
  pads.setScreen(kWallGame);
  // Each reading is a fresh state with only the stick set, and the clock stands still, so no
  // repeat mixes into the log.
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

// Each slot keeps its own hold: a press on pad 1 does not end the repeat of pad 0, unlike a second
// direction on the same pad.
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
  // Detaching takes the gate and sink because it must send the stop key "q" itself; no later
  // reading from this pad will show the release.
  pads.detach(1, gate, sink);
  EXPECT_EQ(pads.nextRepeatMs(), -1);
  advance(kRepeatDelay_ms * 4);
  EXPECT_EQ(sink.log, "fq");
  // Plugged in again during the game, it is player 2 again.
  EXPECT_EQ(pads.attach(), 1);
  tap(1, kA);
  EXPECT_EQ(sink.log, "fq\t");
}

// The held B is remembered across the change of screen and must be released before it counts
// again. Otherwise the game would get a "5" nobody meant; here the only "5" comes from the later
// tap.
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
  // The swallowed press still starts the hold, so the single "8" in the log comes from the repeat.
  show(0, with(kUp));  // the first press ends the pause and is swallowed
  advance(kRepeatDelay_ms);
  EXPECT_EQ(sink.log, "8");
  EXPECT_FALSE(gate.paused());
}

// A name picked with a pad: each step, and the bytes the name entry gets
// (Backspace shown as '<').
struct NameCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* name;
  std::vector<PadControl> steps;
  const char* keys;
};

// GoogleTest finds this by argument lookup and prints the name instead of the struct's raw bytes.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class PickingAName : public GamepadTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(PickingAName, TypesWhatAKeyboardWould) {
  pads.attach();
  pads.setScreen(kNameEntry);
  for (PadControl control : GetParam().steps) tap(0, control);
  std::string keys = sink.log;
  std::replace(keys.begin(), keys.end(), '\b', '<');
  EXPECT_EQ(keys, GetParam().keys);
}

// Changing a letter sends Backspace and then the new one, so up twice gives "A<B". The letters
// form a ring, A to Z and then 0 to 9. In the seven-letter case the eighth up sends nothing, and A
// still ends the name.
INSTANTIATE_TEST_SUITE_P(
    Steps, PickingAName,
    ::testing::Values(
        NameCase{"AAloneLeavesTheNameEmpty", {kA}, "\r"},
        NameCase{"UpAndDownChangeTheLastLetter", {kUp, kUp, kUp, kDown}, "A<B<C<B"},
        NameCase{"DownFromNothingStartsAtZ", {kDown, kDown, kUp}, "Z<Y<Z"},
        NameCase{"TheLettersGoOnToDigitsAndRoundAgain", {kDown, kUp, kUp, kUp}, "Z<0<1<2"},
        NameCase{"UpFromAStartsAtTheLastDigit", {kUp, kDown}, "A<9"},
        NameCase{"RightKeepsTheLetter", {kUp, kUp, kRight, kUp, kA}, "A<BA\r"},
        NameCase{
            "LeftTakesItBackAndTheOneBeforeCanChange", {kUp, kRight, kUp, kLeft, kUp}, "AA<<B"},
        NameCase{"SevenLettersAtMost",
                 {kUp, kX, kUp, kX, kUp, kX, kUp, kX, kUp, kX, kUp, kX, kUp, kX, kUp, kA},
                 "AAAAAAA\r"},
        NameCase{"EachNameBeginsAfresh", {kUp, kUp, kA, kUp}, "A<B\rA"}),
    [](const auto& info) { return std::string(info.param.name); });

// The first repeat comes after the usual delay, but the following ones use the letter interval,
// which leaves time to stop on a letter.
TEST_F(GamepadTest, AHeldLetterStepRepeatsSlowly) {
  pads.attach();
  pads.setScreen(kNameEntry);
  show(0, with(kUp));
  advance(kRepeatDelay_ms);
  advance(Gamepads::kLetterRepeatEvery_ms - 1);
  EXPECT_EQ(sink.log, "A\bB");
  advance(1);
  EXPECT_EQ(sink.log, "A\bB\bC");
}

// The game reads one key a frame, then holds the frame's delay; a held
// direction never has a key waiting through the delay, so letting go stops
// the racket at the next read, however long it was held.
TEST(GamepadHold, LettingGoStopsTheRacketAtTheNextRead) {
  for (const int64_t held_ms : {100, 500, 1000, 2000, 5000}) {
    for (const int64_t frame_ms : {500, 125}) {
      Gamepads pads;
      KeyGate gate;
      QueueSink sink;
      pads.attach();
      pads.setScreen(ScreenKind::kWallGame);
      PadState right;
      right.pressed[static_cast<std::size_t>(PadControl::kRight)] = true;
      int64_t now_ms = 0;
      std::string reads;
      const auto run_until = [&](int64_t end_ms) {
        // The end is exclusive: with a hold of 500 and a frame of 500, the release at 500 comes
        // before the read at 500, which must then get the "5".
        for (; now_ms < end_ms; ++now_ms) {
          sink.looking = now_ms % frame_ms == 0;
          // Runs before the read, so a repeat held back through the delay can go in on the very
          // millisecond the game looks.
          pads.repeat(now_ms, gate, sink);
          if (sink.looking) reads += sink.read();
          EXPECT_LE(sink.queue.size(), 1u);
        }
      };
      sink.looking = false;
      pads.update(0, right, now_ms, gate, sink);
      run_until(held_ms);
      sink.looking = false;
      pads.update(0, {}, now_ms, gate, sink);
      // Splits the reads into those made while held, which must all be "6", and those after, which
      // must be a single "5".
      const std::size_t at_release = reads.size();
      run_until(held_ms + 3000);
      EXPECT_EQ(reads.substr(at_release), "5")
          << "held " << held_ms << " ms, a frame " << frame_ms << " ms";
      // Held, it was the key read at every frame once it repeats.
      EXPECT_EQ(reads.substr(0, at_release), std::string(at_release, '6'));
      // One read per frame after the delay is the least expected; for a hold shorter than the
      // delay the bound is zero or below and asks nothing.
      EXPECT_GE(static_cast<int64_t>(at_release), (held_ms - kRepeatDelay_ms) / frame_ms);
      EXPECT_EQ(pads.nextRepeatMs(), -1);
    }
  }
}

TEST(GamepadHold, ARepeatThatWaitsForTheGameNeedsNoTimer) {
  Gamepads pads;
  KeyGate gate;
  QueueSink sink;
  pads.attach();
  pads.setScreen(ScreenKind::kTwoPlayerGame);
  PadState up;
  up.pressed[static_cast<std::size_t>(PadControl::kUp)] = true;
  sink.looking = false;
  pads.update(0, up, 0, gate, sink);
  // Takes the first "8" out, so only the game's delay, not an unread key, can hold the repeat
  // back.
  sink.read();
  pads.repeat(kRepeatDelay_ms, gate, sink);  // in a delay: kept for the game's next look
  EXPECT_EQ(sink.waiting(), "");
  // The repeat is overdue, but a timer would only wake the caller for nothing until the game
  // looks.
  EXPECT_EQ(pads.nextRepeatMs(), -1);
  sink.looking = true;
  pads.repeat(kRepeatDelay_ms + 400, gate, sink);
  EXPECT_EQ(sink.waiting(), "8");
  // The next repeat counts from when this one went in, not from when it was first due.
  EXPECT_EQ(pads.nextRepeatMs(), kRepeatDelay_ms + 400 + kRepeatEvery_ms);
}

// Columns are split by tabs: the control, title, name entry, menu, then the two players. An empty
// cell keeps its tab, as in the Back line, and each control has one line.
TEST(PadBindingsText, NamesEachControlAndItsKeysPerScreen) {
  const std::string text = padBindingsText();
  EXPECT_EQ(text.substr(0, text.find('\n')), "left\t\tBackspace\t\t4\ts");
  EXPECT_NE(text.find("up\t\tnext letter\t\t8\te\n"), std::string::npos) << text;
  EXPECT_NE(text.find("A\tSpace\tEnter\t1\tEnter\tTab\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Back\tSpace\t\tCtrl+Q\t\t\n"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kPadControlCount);
}

}  // namespace
}  // namespace quorvalent
