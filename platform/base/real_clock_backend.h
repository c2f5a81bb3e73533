#pragma once

#include <cstdint>

#include "platform/base/backend.h"

namespace quorvalent {

// A backend on a real clock, read in microseconds. The caller's deadlines
// count from readings of nowMs(), which drop the microseconds: a wait ends at
// the same point within the deadline's millisecond as the caller's last
// reading, which makes a delay exact instead of up to 1 ms short, and still
// ends within that millisecond.
class RealClockBackend : public Backend {
 public:
  int64_t nowMs() final {
    lastReadUs_ = nowUs();
    return lastReadUs_ / 1000;
  }
  void waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) final {
    waitUntilUs(deadline_ms * 1000 + lastReadUs_ % 1000, fb, sink);
  }

  // Monotonic microseconds.
  virtual int64_t nowUs() = 0;

 protected:
  // Blocks until nowUs() >= end_us, showing the screen and taking input.
  virtual void waitUntilUs(int64_t end_us, const FrameBuffer& fb, InputSink& sink) = 0;

 private:
  int64_t lastReadUs_ = 0;
};

}  // namespace quorvalent
