#include "platform/base/paced_backend.h"

#include <gtest/gtest.h>

#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"

namespace quorvalent {
namespace {

struct Pace {
  int speed;
  int delay_ms;
  int64_t real_ms;  // how long the delay lasts on the real clock
};

// 1/speed of each wait, never less: a delay that does not divide is rounded up.
const Pace kPaces[] = {
    {1, 500, 500},  {2, 500, 250}, {3, 500, 167}, {4, 500, 125},
    {4, 1000, 250}, {4, 100, 25},  {4, 1, 1},     {3, 1, 1},
};

TEST(PacedBackend, EveryDelayLastsItsShareOfTheTime) {
  for (const Pace& p : kPaces) {
    HeadlessBackend real;
    real.scheduleKey(10'000, characterKey('x'));  // keeps the headless run going
    PacedBackend paced(real, p.speed);
    Platform platform(paced);
    const int64_t realStart = real.nowMs();
    const int64_t gameStart = platform.nowMs();
    platform.delayMs(p.delay_ms);
    EXPECT_EQ(real.nowMs() - realStart, p.real_ms) << p.speed << " " << p.delay_ms;
    // The game's clock moved on by at least the delay.
    EXPECT_GE(platform.nowMs() - gameStart, p.delay_ms) << p.speed << " " << p.delay_ms;
    EXPECT_LT(platform.nowMs() - gameStart, p.delay_ms + p.speed) << p.speed << " " << p.delay_ms;
  }
}

// Keys keep their place among the waits: one that comes a quarter of a frame
// into a frame at speed 4 is read at the same point of the game as one that
// comes a quarter of a frame in at speed 1.
TEST(PacedBackend, KeysArriveOnTheGamesClock) {
  for (int speed : {1, 4}) {
    HeadlessBackend real;
    real.scheduleKey(500 / speed + 125 / speed, characterKey('k'));
    PacedBackend paced(real, speed);
    Platform platform(paced);
    platform.delayMs(500);
    EXPECT_FALSE(platform.keyWaiting()) << speed;
    EXPECT_EQ(platform.nowMs(), 500) << speed;
    platform.delayMs(500);
    EXPECT_TRUE(platform.keyWaiting()) << speed;
    EXPECT_EQ(platform.readKey(), 'k') << speed;
  }
}

// A pace picked during the run: the game's clock goes on from where it
// stood, at the new rate, never backwards.
TEST(PacedBackend, AnotherSpeedGoesOnFromWhereTheClockStood) {
  HeadlessBackend real;
  real.scheduleKey(10'000, characterKey('x'));
  PacedBackend paced(real, 1);
  Platform platform(paced);
  platform.delayMs(500);
  EXPECT_EQ(real.nowMs(), 500);
  paced.setSpeed(4);
  EXPECT_EQ(platform.nowMs(), 500);
  platform.delayMs(500);
  EXPECT_EQ(real.nowMs(), 625);
  EXPECT_EQ(platform.nowMs(), 1000);
  paced.setSpeed(1);
  EXPECT_EQ(platform.nowMs(), 1000);
  platform.delayMs(500);
  EXPECT_EQ(real.nowMs(), 1125);
  EXPECT_EQ(platform.nowMs(), 1500);
}

// Everything but the clock is the real backend's: what it is told and what
// it says back.
TEST(PacedBackend, PassesTheRestThrough) {
  HeadlessBackend real;
  real.failConsole("Broken pipe");
  PacedBackend paced(real, 3);
  paced.showingScreen(ScreenKind::kMenu);
  paced.writeError("said\n");
  ASSERT_EQ(real.screensShown().size(), 1u);
  EXPECT_EQ(real.screensShown()[0].kind, ScreenKind::kMenu);
  EXPECT_EQ(real.errors(), "said\n");
  EXPECT_EQ(paced.consoleFailure(), "Broken pipe");
}

}  // namespace
}  // namespace quorvalent
