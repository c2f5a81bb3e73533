#include "platform/base/real_clock_backend.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/framebuffer.h"
#include "platform/facade/platform.h"

namespace quorvalent {
namespace {

// A real-clock backend on a clock the test sets: its wait keeps the
// contract (it ends once the clock reaches the end asked for) and notes
// each end it was asked for.
class FakeClockBackend final : public RealClockBackend {
 public:
  int64_t clock_us = 0;
  std::vector<int64_t> waitEnds_us;

  int64_t nowUs() override { return clock_us; }
  bool openScreen(std::string&) override { return true; }
  void closeScreen() override {}
  void present(const FrameBuffer&) override {}
  void setTone(int) override {}
  uint64_t clockSeed() override { return 1; }
  void writeConsole(std::string_view) override {}
  void writeError(std::string_view) override {}

 protected:
  bool waitUs(int64_t end_us, InputSink&) override {
    if (end_us == kNoWait) return false;
    waitEnds_us.push_back(end_us);
    if (clock_us < end_us) clock_us = end_us;
    return false;
  }
};

// The game's deadlines count from whole milliseconds of the clock, but a
// delay's wait ends its length after the very microsecond it started at:
// cut to the millisecond it would end up to 1 ms early, rounded up up to
// 1 ms late.
TEST(RealClockBackend, ADelayWaitsItsLengthFromWithinItsStartingMillisecond) {
  for (const int64_t start_us : {int64_t{7'000'000}, int64_t{7'000'001}, int64_t{7'000'499},
                                 int64_t{7'000'500}, int64_t{7'000'999}}) {
    for (const int ms : {1, 25, 100, 500, 1000}) {
      FakeClockBackend backend;
      backend.clock_us = start_us;
      Platform platform(backend);
      platform.delayMs(ms);
      ASSERT_EQ(backend.waitEnds_us.size(), 1u) << start_us << " us, " << ms << " ms";
      EXPECT_EQ(backend.waitEnds_us[0], start_us + int64_t{ms} * 1000)
          << start_us << " us, " << ms << " ms";
      EXPECT_EQ(backend.clock_us, start_us + int64_t{ms} * 1000);
    }
  }
}

}  // namespace
}  // namespace quorvalent
