// The gate every input device goes through: Pause, Break, the window's keys
// and the count of what reached the game.
#include "platform/base/key_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvalent {
namespace {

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

enum class Via { kPress, kTyped, kOutsideBreak };

struct Step {
  Via via;
  KeyPress press;
  GateVerdict want = GateVerdict::kSpent;
};

Step key(char c, GateVerdict want = GateVerdict::kWake) {
  return {Via::kPress, {{KeyAction::kKey, characterKey(static_cast<uint8_t>(c))}}, want};
}
Step repeated(char c, GateVerdict want) {
  return {Via::kPress, {{KeyAction::kKey, characterKey(static_cast<uint8_t>(c))}, true}, want};
}
Step action(KeyAction a, GateVerdict want, bool repeat = false) {
  return {Via::kPress, {{a, {}}, repeat}, want};
}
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
  uint64_t count;
  bool pausedAtEnd;
};

void PrintTo(const GateCase& c, std::ostream* os) {
  *os << c.name;
}

using V = GateVerdict;
using A = KeyAction;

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
  gate.reset();
  EXPECT_FALSE(gate.paused());
  EXPECT_EQ(gate.press(key('a').press, sink), V::kWake);
  EXPECT_EQ(sink.log, "a");
}

}  // namespace
}  // namespace quorvalent
