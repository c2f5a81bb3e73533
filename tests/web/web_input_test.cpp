// The browser backend's input without the page: the reply bits of the
// page's key and pad calls, the busy budget and the hold while paused.
#include "platform/web/web_input.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvalent::web {
namespace {

// Drives PageInput directly with made-up key and pad events and checks two things: the reply bits
// it returns for the page, and the keys that reach the game, which LogSink gathers as text. The
// fixture starts in the state where keys get through, with the screen open and a wait begun by
// suspending(). resumed() ends that wait, and tests call it to show that input is then lost. Times
// are passed in as plain numbers, so no test depends on a clock.
class LogSink final : public InputSink {
 public:
  void keyPressed(PcKey key) override { log += static_cast<char>(key.ascii); }
  void breakPressed() override { log += "<break>"; }
  std::string log;
};

KeyDown key(const char* code, const char* name, int flags = 0) {
  return keyDownFromPage(code, name, flags);
}

// A pad with this one control held and the others as PadState leaves them by default.
PadState pressing(PadControl control) {
  PadState state;
  state.pressed[static_cast<std::size_t>(control)] = true;
  return state;
}

class PageInputTest : public ::testing::Test {
 protected:
  // As a wait of the backend is: the screen open, the program suspended.
  void SetUp() override {
    // Both calls are needed before a key gets through: the screen must be open, and suspending()
    // names the sink that takes the keys.
    input.setScreenOpen(true);
    input.suspending(sink);
  }
  PageInput input;
  LogSink sink;
};

TEST(KeyDownFromPage, EachFlagIsItsModifier) {
  const KeyDown plain = keyDownFromPage("KeyA", "a", 0);
  EXPECT_EQ(plain.code, "KeyA");
  EXPECT_EQ(plain.key, "a");
  EXPECT_FALSE(plain.shift || plain.ctrl || plain.alt || plain.altGraph || plain.repeat);
  const KeyDown all = keyDownFromPage("KeyA", "A", kShift | kCtrl | kAlt | kAltGraph | kRepeat);
  EXPECT_TRUE(all.shift && all.ctrl && all.alt && all.altGraph && all.repeat);
  EXPECT_TRUE(keyDownFromPage("KeyA", "a", kAlt).alt);
  EXPECT_FALSE(keyDownFromPage("KeyA", "a", kAlt).ctrl);
}

// One event, the exact sum of reply bits it must give, and the text the sink must hold afterwards,
// empty where the key is not for the game.
struct ReplyCase {
  const char* what;
  KeyDown event;
  int reply;
  const char* reached;
};

TEST_F(PageInputTest, AKeysReplyTellsThePageWhatToDo) {
  const ReplyCase cases[] = {
      {"a key for the game", key("KeyA", "a"), kReplyPreventDefault | kReplyWake, "a"},
      {"Alt+Enter", key("Enter", "Enter", kAlt), kReplyPreventDefault | kReplyFullscreen, ""},
      {"PrintScreen", key("PrintScreen", "PrintScreen"), kReplyPreventDefault | kReplyScreenshot,
       ""},
      {"a repeat of a key", key("KeyA", "a", kRepeat), kReplyPreventDefault | kReplyWake, "a"},
  };
  for (const ReplyCase& c : cases) {
    // One PageInput serves the whole table, so only the log is cleared between the cases.
    sink.log.clear();
    EXPECT_EQ(input.keyDown(c.event), c.reply) << c.what;
    EXPECT_EQ(sink.log, c.reached) << c.what;
  }
}

TEST_F(PageInputTest, KeysReachTheGameOnlyWhileAWaitTakesThemOnAnOpenScreen) {
  input.resumed(0);
  // The browser is still kept from acting on the key, but without the wake bit, as no wait took
  // it.
  EXPECT_EQ(input.keyDown(key("KeyA", "a")), kReplyPreventDefault);
  input.suspending(sink);
  input.setScreenOpen(false);
  EXPECT_EQ(input.keyDown(key("KeyA", "a")), kReplyPreventDefault);
  EXPECT_EQ(sink.log, "");
  EXPECT_EQ(input.gate().delivered(), 0u);
}

TEST_F(PageInputTest, APadsReplyCountsTheKeysThatWentIn) {
  const int slot = input.padAttach();
  ASSERT_EQ(slot, 0);
  input.pads().setScreen(ScreenKind::kWallGame);
  // The reply carries the number of keys above kReplyKeysShift, beside the wake bit; << binds
  // tighter than |, so only the 1 is shifted. The press delivers "6" and the detach "5", hence the
  // log "65".
  EXPECT_EQ(input.pad(slot, pressing(PadControl::kRight), 0), kReplyWake | 1 << kReplyKeysShift);
  EXPECT_EQ(input.pad(slot, pressing(PadControl::kRight), 10), 0);      // held: nothing new
  EXPECT_EQ(input.padDetach(slot), kReplyWake | 1 << kReplyKeysShift);  // its stop key
  EXPECT_EQ(sink.log, "65");
}

TEST_F(PageInputTest, APadsKeysOutsideAWaitAreLost) {
  const int slot = input.padAttach();
  input.pads().setScreen(ScreenKind::kWallGame);
  input.resumed(0);
  EXPECT_EQ(input.pad(slot, pressing(PadControl::kRight), 0), 0);
  EXPECT_EQ(input.padDetach(slot), 0);
  EXPECT_EQ(sink.log, "");
}

// Pausing itself does not wake the program; the key that ends the pause does, though it never
// reaches the sink.
TEST_F(PageInputTest, TheKeyThatEndsAPauseWakesAndIsSwallowed) {
  EXPECT_EQ(input.keyDown(key("Pause", "Pause")), kReplyPreventDefault);
  ASSERT_TRUE(input.gate().paused());
  EXPECT_EQ(input.keyDown(key("KeyA", "a")), kReplyPreventDefault | kReplyWake);
  EXPECT_FALSE(input.gate().paused());
  EXPECT_EQ(sink.log, "");
}

TEST_F(PageInputTest, APadsPressEndingAPauseWakesWithoutAKey) {
  const int slot = input.padAttach();
  input.pads().setScreen(ScreenKind::kWallGame);
  input.keyDown(key("Pause", "Pause"));
  // Wake with a key count of 0: the press is used up in ending the pause.
  EXPECT_EQ(input.pad(slot, pressing(PadControl::kRight), 0), kReplyWake);
  EXPECT_FALSE(input.gate().paused());
}

TEST_F(PageInputTest, ThePauseHoldsThroughModifiersAndRepeatsUntilAKeyEndsIt) {
  EXPECT_FALSE(input.paused());
  input.keyDown(key("Pause", "Pause"));
  input.keyDown(key("ShiftLeft", "Shift", kShift));
  input.keyDown(key("KeyA", "a", kRepeat));
  EXPECT_TRUE(input.paused());
  input.keyDown(key("KeyB", "b"));
  EXPECT_FALSE(input.paused());
  EXPECT_EQ(sink.log, "");
}

// The budget is a strict limit: exactly kMaxBusy_ms after resumed() nothing is owed, half a
// millisecond later a turn is. The last check would fail if the second resumed() did not restart
// the count, since that moment lies 1000 ms past the first budget.
TEST_F(PageInputTest, APollOwesThePageATurnOnlyPastTheBudget) {
  input.resumed(1000);
  EXPECT_FALSE(input.owesPageATurn(1000));
  EXPECT_FALSE(input.owesPageATurn(1000 + kMaxBusy_ms));
  EXPECT_TRUE(input.owesPageATurn(1000 + kMaxBusy_ms + 0.5));
  input.resumed(2000);  // a turn resets it
  EXPECT_FALSE(input.owesPageATurn(2000 + kMaxBusy_ms));
}

}  // namespace
}  // namespace quorvalent::web
