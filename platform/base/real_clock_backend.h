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
  bool wait(int64_t deadline_ms, InputSink& sink) final {
    if (deadline_ms == kNoWait || deadline_ms == kNoDeadline) return waitUs(deadline_ms, sink);
    return waitUs(deadline_ms * 1000 + lastReadUs_ % 1000, sink);
  }

  // Monotonic microseconds.
  virtual int64_t nowUs() = 0;

 protected:
  // wait(), to the microsecond: end_us on nowUs()'s clock, or kNoWait or
  // kNoDeadline as they stand.
  virtual bool waitUs(int64_t end_us, InputSink& sink) = 0;

 private:
  int64_t lastReadUs_ = 0;
};

}  // namespace quorvalent
