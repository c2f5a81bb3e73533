#include "platform/os/break_signals.h"

#include <chrono>

namespace quorvalent {

std::atomic<bool> BreakSignals::signalled_{false};

void BreakSignals::wake() {
  std::lock_guard lock(mutex_);
  if (eventType_ != 0 && post_ != nullptr) post_(eventType_);
  arrived_.notify_all();
}

bool BreakSignals::take() {
  return signalled_.exchange(false);
}

void BreakSignals::postTo(std::uint32_t event_type) {
  std::lock_guard lock(mutex_);
  eventType_ = event_type;
}

bool BreakSignals::sleep(int timeout_ms) {
  std::unique_lock lock(mutex_);
  // The flag is set before wake() notifies under the lock: no signal slips
  // between the test and the sleep.
  const auto signalled = [] { return signalled_.load(); };
  if (timeout_ms < 0) {
    arrived_.wait(lock, signalled);
    return true;
  }
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), signalled);
}

}  // namespace quorvalent
