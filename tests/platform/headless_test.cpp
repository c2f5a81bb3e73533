#include "platform/headless/headless_backend.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace quorvalent {
namespace {

TEST(Headless, DelayAdvancesTheVirtualClockAtOnce) {
  HeadlessBackend backend;
  Platform platform(backend);
  platform.delayMs(500);
  platform.delayMs(100);
  EXPECT_EQ(backend.nowMs(), 600);
}

TEST(Headless, KeysArriveAtTheirTimeDuringADelay) {
  HeadlessBackend backend;
  backend.scheduleKey(300, characterKey('6'));
  Platform platform(backend);
  EXPECT_FALSE(platform.keyWaiting());
  platform.delayMs(200);
  EXPECT_FALSE(platform.keyWaiting());
  platform.delayMs(200);
  ASSERT_TRUE(platform.keyWaiting());
  EXPECT_EQ(platform.readKey(), '6');
}

TEST(Headless, ASinglePollNeverMovesTheClockButAPollLoopSkipsToTheNextKey) {
  HeadlessBackend backend;
  backend.scheduleKey(5000, characterKey('1'));
  Platform platform(backend);
  EXPECT_FALSE(platform.keyWaiting());
  EXPECT_EQ(backend.nowMs(), 0);
  EXPECT_TRUE(platform.keyWaiting());  // the second empty poll in a row waits
  EXPECT_EQ(backend.nowMs(), 5000);
  EXPECT_EQ(platform.readKey(), '1');
}

TEST(Headless, APollAfterDrawingIsNoPollLoopEvenAtTheSameTime) {
  HeadlessBackend backend;
  backend.scheduleKey(5000, characterKey('1'));
  Platform platform(backend);
  platform.InitGraph();
  EXPECT_FALSE(platform.keyWaiting());
  platform.Bar(0, 0, 10, 10);  // a game's first frame, straight after the menu's poll
  EXPECT_FALSE(platform.keyWaiting());
  EXPECT_EQ(backend.nowMs(), 0);
}

TEST(Headless, ReadKeyWithNoKeyLeftEndsTheRunWithAMessage) {
  HeadlessBackend backend;
  Platform platform(backend);
  try {
    platform.readKey();
    FAIL() << "readKey returned without a key";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, kExitScriptEnded);
  }
  EXPECT_NE(backend.errors().find("readKey"), std::string::npos);
}

TEST(Headless, TonesAreRecordedWithStartAndStop) {
  HeadlessBackend backend;
  Platform platform(backend);
  platform.tone(5000);
  platform.delayMs(1000);
  platform.toneOff();
  platform.tone(18);  // too low to sound
  ASSERT_EQ(backend.tones().size(), 1u);
  EXPECT_EQ(backend.tones()[0].freq_hz, 5000);
  EXPECT_EQ(backend.tones()[0].start_ms, 0);
  EXPECT_EQ(backend.tones()[0].stop_ms, 1000);
}

}  // namespace
}  // namespace quorvalent
