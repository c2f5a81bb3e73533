/*
 * Runs the Platform over a backend whose clock is virtual, so waits cost no real time and tests
 * can check exact milliseconds. A test first schedules its keys on the backend, then calls the
 * Platform as a game would, and reads back the clock, the recorded tones or the error text. Delays
 * and reads move the clock on and deliver what has fallen due. A run whose script leaves nothing
 * to wait for ends by throwing ProgramExit.
 */
#include "platform/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/facade/platform.h"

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
  // This is the second empty poll, yet it must not skip ahead to the key at 300: the delay in
  // between means it is no poll loop. The next delay runs from 200 to 400 and passes the key's
  // time.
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
  // Without this call the poll below would be the second empty one in a row and would move the
  // clock to 5000.
  platform.Bar(0, 0, 10, 10);  // a game's first frame, straight after the menu's poll
  EXPECT_FALSE(platform.keyWaiting());
  EXPECT_EQ(backend.nowMs(), 0);
}

TEST(Headless, ReadKeyWithNoKeyLeftEndsTheRunWithAMessage) {
  HeadlessBackend backend;
  Platform platform(backend);
  try {
    platform.readKey();
    // FAIL returns from the test, so the check of the error text below is reached only after the
    // exit was thrown.
    FAIL() << "readKey returned without a key";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, kExitScriptEnded);
  }
  EXPECT_NE(backend.errors().find("readKey"), std::string::npos);
}

TEST(Headless, InputsComeInTimeOrderAndInTheOrderScheduledWithinAMoment) {
  HeadlessBackend backend;
  backend.scheduleKey(300, characterKey('a'));
  backend.scheduleKey(100, characterKey('b'));
  backend.scheduleKey(300, characterKey('c'));
  backend.scheduleKey(100, characterKey('d'));
  // Text becomes one key per character, all at the same time: e and f both arrive at 200, between
  // d at 100 and a at 300.
  backend.scheduleText(200, "ef");
  backend.scheduleKey(0, characterKey('g'));
  Platform platform(backend);
  std::string read;
  std::vector<int64_t> times;
  for (int i = 0; i < 7; ++i) {
    read += static_cast<char>(platform.readKey());
    times.push_back(backend.nowMs());
  }
  EXPECT_EQ(read, "gbdefac");
  EXPECT_EQ(times, (std::vector<int64_t>{0, 100, 100, 200, 200, 300, 300}));
  EXPECT_TRUE(backend.scriptDone());
}

// A game that nothing ends never waits for a key, so only this stops it.
TEST(Headless, ARunCanEndAGivenTimeAfterTheLastInput) {
  HeadlessBackend backend;
  backend.scheduleKey(1000, characterKey('1'));
  backend.endRunAfterLastInput(5000);
  Platform platform(backend);
  platform.delayMs(2000);
  EXPECT_EQ(platform.readKey(), '1');
  platform.delayMs(3999);  // to 5999: still running
  try {
    // The limit is 1000 + 5000 = 6000, counted from when the key was due and not from when it was
    // read at 2000. The first of these delays would run from 5999 to 6499, and the clock must stop
    // at 6000 inside it.
    for (int i = 0; i < 10; ++i) platform.delayMs(500);
    FAIL() << "the run went on past 6000 ms";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.status, kExitScriptEnded);
  }
  EXPECT_EQ(backend.nowMs(), 6000);
  EXPECT_EQ(backend.errors(),
            "headless: the key script ended at 1000 ms and 5000 ms later the program still had "
            "not waited for a key\n");
}

TEST(Headless, TonesAreRecordedWithStartAndStop) {
  HeadlessBackend backend;
  Platform platform(backend);
  platform.tone(5000);
  platform.delayMs(1000);
  platform.toneOff();
  platform.tone(18);  // too low to sound
  // One entry only: the request for 18 Hz leaves no record.
  ASSERT_EQ(backend.tones().size(), 1u);
  EXPECT_EQ(backend.tones()[0].freq_hz, 5000);
  EXPECT_EQ(backend.tones()[0].start_ms, 0);
  EXPECT_EQ(backend.tones()[0].stop_ms, 1000);
}

}  // namespace
}  // namespace quorvalent
