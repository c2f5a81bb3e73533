// The gate every input device goes through: Pause, Break, the window's keys
// and the count of what reached the game.
#include "platform/base/key_gate.h"

#include <gtest/gtest.h>

#include "tests/support/queue_sink.h"

#include <string>
#include <vector>

namespace quorvalent {
namespace {

// Checks what KeyGate lets through to the sink, what verdict it returns and what it counts, from
// scripted steps. The first half runs tables of presses, typed text and outside breaks through one
// gate and compares the log, the count and the pause state at the end. The second half adds
// HeldKey and a QueueSink: scripts mix presses, repeats, releases and game reads to show when a
// repeat may enter the queue. This sink writes a key without a character as its scan code in angle
// brackets, so 80 becomes "<80>".
class LogSink final : public InputSink {
 public:
  void keyPressed(PcKey key) override {
    if (key.ascii != 0) {
      log += static_cast<char>(key.ascii);
    } else {
      log += '<';
      log += std::to_string(key.scan);
      log += '>';
    }
  }
  void breakPressed() override { log += "<break>"; }
  std::string log;
};

// Selects the KeyGate call a step makes: press, typed or breakPressed.
enum class Via { kPress, kTyped, kOutsideBreak };

struct Step {
  Via via;
  KeyPress press;
  // Compared only for kPress steps; the other two calls are not checked for a verdict.
  GateVerdict want = GateVerdict::kSpent;
};

// Expects kWake by default, which the gate returns both for a key it delivers and for one it
// swallows to end a pause. Only the log tells these apart.
Step key(char c, GateVerdict want = GateVerdict::kWake) {
  return {Via::kPress, {{KeyAction::kKey, characterKey(static_cast<uint8_t>(c))}}, want};
}
Step repeated(char c, GateVerdict want) {
  return {Via::kPress, {{KeyAction::kKey, characterKey(static_cast<uint8_t>(c))}, true}, want};
}
Step action(KeyAction a, GateVerdict want, bool repeat = false) {
  return {Via::kPress, {{a, {}}, repeat}, want};
}
// Sets the third field of KeyPress with no key at all, for a modifier going down alone.
Step modifier(GateVerdict want) {
  return {Via::kPress, {{}, false, true}, want};
}
Step typed(char c) {
  return {Via::kTyped, {{KeyAction::kKey, characterKey(static_cast<uint8_t>(c))}}};
}
Step outsideBreak() {
  return {Via::kOutsideBreak, {}};
}

struct GateCase {
  const char* name;
  std::vector<Step> steps;
  std::string delivered;  // what the sink got, in order
  // A break counts as one, like a key, so "<break>a" is 2.
  uint64_t count;
  bool pausedAtEnd;
};

void PrintTo(const GateCase& c, std::ostream* os) {
  *os << c.name;
}

using V = GateVerdict;
using A = KeyAction;

// In the swallowing case "a" goes in, Pause stops the game, "b" only ends the pause and "c" goes
// in, which leaves "ac" and a count of 2. A repeat of Pause itself gives kHeld, so keeping that
// key down does not end the pause it began.
const GateCase kCases[] = {
    {"KeysGoThroughAndAreCounted", {key('a'), key('b')}, "ab", 2, false},
    {"PauseSwallowsTheKeyThatEndsIt",
     {key('a'), action(A::kPause, V::kSpent), key('b', V::kWake), key('c')},
     "ac",
     2,
     false},
    {"RepeatsAndModifiersLeaveThePauseOn",
     {action(A::kPause, V::kSpent), repeated('a', V::kHeld), modifier(V::kHeld),
      action(A::kPause, V::kHeld, true)},
     "",
     0,
     true},
    {"TextWhilePausedIsDropped", {action(A::kPause, V::kSpent), typed('x')}, "", 0, true},
    {"TextGoesThroughOtherwise", {action(A::kText, V::kText), typed('x')}, "x", 1, false},
    {"BreakEndsThePauseAndGoesThrough",
     {action(A::kPause, V::kSpent), action(A::kBreak, V::kWake), key('a')},
     "<break>a",
     2,
     false},
    {"ABreakFromOutsideEndsThePause",
     {action(A::kPause, V::kSpent), outsideBreak(), key('a')},
     "<break>a",
     2,
     false},
    // The run is ending: a Pause queued behind a signal must not hold it for ever.
    {"NoPauseAfterABreak",
     {outsideBreak(), action(A::kPause, V::kSpent), key('a')},
     "<break>a",
     2,
     false},
    {"WindowKeysStayWithTheWindowOncePerPress",
     {action(A::kFullscreen, V::kFullscreen), action(A::kFullscreen, V::kSpent, true),
      action(A::kScreenshot, V::kScreenshot), action(A::kScreenshot, V::kSpent, true),
      action(A::kHints, V::kHints), action(A::kHints, V::kSpent, true)},
     "",
     0,
     false},
    {"AWindowKeyEndsAPauseAndDoesNothingElse",
     {action(A::kPause, V::kSpent), action(A::kFullscreen, V::kWake)},
     "",
     0,
     false},
    {"KeysWithoutACodeGiveNothing",
     {action(A::kNone, V::kSpent), modifier(V::kSpent)},
     "",
     0,
     false},
};

class KeyGateTest : public ::testing::TestWithParam<GateCase> {};

TEST_P(KeyGateTest, DecidesAndDelivers) {
  KeyGate gate;
  LogSink sink;
  // Only labels a failure with the step that caused it.
  int index = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.via) {
      case Via::kPress:
        EXPECT_EQ(gate.press(step.press, sink), step.want) << "step " << index;
        break;
      case Via::kTyped:
        gate.typed(step.press.key.key, sink);
        break;
      case Via::kOutsideBreak:
        gate.breakPressed(sink);
        break;
    }
    ++index;
  }
  // The log, the count and the pause state are compared once, after all steps, so they show the
  // sum of the whole script.
  EXPECT_EQ(sink.log, GetParam().delivered);
  EXPECT_EQ(gate.delivered(), GetParam().count);
  EXPECT_EQ(gate.paused(), GetParam().pausedAtEnd);
}

INSTANTIATE_TEST_SUITE_P(Gate, KeyGateTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeyGate, AButtonNamesItsPcKey) {
  // A gamepad's button or a touch control: a PC key, with its repeat.
  KeyGate gate;
  LogSink sink;
  // Pauses first, so the next three presses show a repeat leaving the pause on, a fresh press
  // ending it and being swallowed, and the third reaching the sink.
  gate.press(action(A::kPause, V::kSpent).press, sink);
  EXPECT_EQ(gate.press(specialKey(72), true, sink), V::kHeld);
  EXPECT_EQ(gate.press(specialKey(72), false, sink), V::kWake);
  EXPECT_EQ(gate.press(specialKey(80), false, sink), V::kWake);
  EXPECT_EQ(sink.log, "<80>");
}

TEST(KeyGate, ANewScreenStartsUnpaused) {
  KeyGate gate;
  LogSink sink;
  gate.press(action(A::kPause, V::kSpent).press, sink);
  // Without the reset, "a" would end the pause and be lost; the verdict would still be kWake, so
  // the log is the real check.
  gate.reset();
  EXPECT_FALSE(gate.paused());
  EXPECT_EQ(gate.press(key('a').press, sink), V::kWake);
  EXPECT_EQ(sink.log, "a");
}

// Held controls against the game's queue. Each step: a / b press held
// control A ("6") or B ("f"), A / B repeat it, x / y let it go (its stop key,
// "5" or "q"), k a keyboard's held key ("8", no hold), '.' the game looks
// for a key and reads a byte, w the game holds a frame's delay.
struct HoldCase {
  const char* name;
  // One character is one step, run from left to right on a single gate and queue.
  const char* steps;
  const char* read;     // what the game's reads got
  const char* waiting;  // what is left in the queue
};

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

// Take "aA.AAx..": the press queues "6" and the first repeat waits; after a read the next repeat
// queues one more "6" and the one after waits; the release adds "5", and two reads give "665". The
// queue holds fifteen keys, so twenty from the keyboard leave fifteen and the stop key is lost as
// well.
const HoldCase kHoldCases[] = {
    {"ARepeatWaitsUntilTheGameHasRead", "aAAAA", "", "6"},
    {"ThenOneGoesIn", "aAA.AAA", "6", "6"},
    {"AsFastAsTheGameReads", "aA.A.A.A", "666", "6"},
    {"LettingGoFindsRoomAfterALongHold", "aAAAAAAAAAAAAAAAAAAAAAAAx", "", "65"},
    {"TheStopKeyIsReadNextButOne", "aA.AAx..", "665", ""},
    {"TwoHoldsEachKeepOneAndTakeTurns", "abAB.AB.AB", "6f", "6f"},
    {"APressIsNotARepeat", "aaa", "", "666"},
    {"AKeyboardKeyFillsTheQueueAsOnThePC", "kkkkkkkkkkkkkkkkkkkkx", "", "888888888888888"},
    {"AHoldLostOnAFullQueueWaitsForNothing", "kkkkkkkkkkkkkkka.A", "8", "888888888888886"},
    {"LetGoThenHeldAgain", "aAxaA", "", "656"},
    {"NoRepeatGoesInDuringADelay", "a.wAAAA", "6", ""},
    {"SoTheStopKeyIsReadNext", "a.wAAx.", "65", ""},
    {"AKeyboardKeyGoesInDuringADelay", "wkk", "", "88"},
};

class HeldKeyTest : public ::testing::TestWithParam<HoldCase> {};

// Both holds share one gate and one queue, yet each looks only for its own key there, so a waiting
// "6" does not block an "f".
TEST_P(HeldKeyTest, KeepsAtMostOneKeyOfItsOwnWaiting) {
  KeyGate gate;
  QueueSink sink;
  HeldKey a;
  HeldKey b;
  HeldKey keyboard;  // never given to the gate: a keyboard's key has no hold
  std::string read;
  for (const char* step = GetParam().steps; *step != '\0'; ++step) {
    switch (*step) {
      case 'a':
      case 'A':
        gate.press(characterKey('6'), *step == 'A', a, sink);
        break;
      case 'b':
      case 'B':
        gate.press(characterKey('f'), *step == 'B', b, sink);
        break;
      case 'x':
        // The hold is let go before the stop key is sent, and that key is pressed without a hold,
        // so a "6" still in the queue does not keep it out.
        a.letGo();
        gate.press(characterKey('5'), false, sink);
        break;
      case 'y':
        b.letGo();
        gate.press(characterKey('q'), false, sink);
        break;
      case 'k':
        // Marked as a repeat but given no hold, so neither a waiting key nor the game's delay
        // stops it, only a full queue.
        gate.press(characterKey('8'), true, sink);
        break;
      case '.':
        // Looking is switched on before the read and stays on until a "w", so repeats after a "."
        // may go in.
        sink.looking = true;
        read += sink.read();
        break;
      case 'w':
        sink.looking = false;
        break;
    }
  }
  EXPECT_EQ(read, GetParam().read);
  EXPECT_EQ(sink.waiting(), GetParam().waiting);
  EXPECT_FALSE(keyboard.waiting(sink));
}

INSTANTIATE_TEST_SUITE_P(Holds, HeldKeyTest, ::testing::ValuesIn(kHoldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The repeat never reached the queue, so the hold must not record it; otherwise it would wait for
// a key that nobody can read.
TEST(HeldKey, ARepeatWhilePausedGivesNothingAndWaitsForNothing) {
  KeyGate gate;
  QueueSink sink;
  HeldKey hold;
  gate.press(action(A::kPause, V::kSpent).press, sink);
  EXPECT_EQ(gate.press(characterKey('6'), true, hold, sink), V::kHeld);
  EXPECT_FALSE(hold.waiting(sink));
  EXPECT_EQ(sink.waiting(), "");
}

// The hold asks the sink each time instead of keeping a flag of its own. Emptying the queue
// therefore frees it, and later repeats are not blocked by a key that is gone.
TEST(HeldKey, KeysClearedAwayCountAsRead) {
  KeyGate gate;
  QueueSink sink;
  HeldKey hold;
  gate.press(characterKey('6'), false, hold, sink);
  EXPECT_TRUE(hold.waiting(sink));
  sink.queue.clear();
  EXPECT_FALSE(hold.waiting(sink));
}

}  // namespace
}  // namespace quorvalent
