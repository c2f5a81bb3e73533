#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace quorvalent {

// The system's requests to stop as Ctrl+Break, waking whatever wait the game
// is in at once. On POSIX systems (posix/break_signals.cpp): SIGINT, SIGTERM
// and SIGHUP (the terminal closed); SIGPIPE ignored, so that a closed
// standard output is a write that fails rather than the end of the game. On
// Windows (windows/break_signals.cpp): Ctrl+C, Ctrl+Break and the console
// window's close. Each arrival turns into a window's event (which ends the
// window's event wait) and a notification for waits made without a window.
// No wait needs a timer slice to notice one. One instance at a time.
class BreakSignals {
 public:
  // post puts an event of the given type in the window's queue; it runs on
  // a thread of the system's or of ours, never in a signal handler.
  explicit BreakSignals(void (*post)(std::uint32_t event_type) = nullptr);
  BreakSignals(const BreakSignals&) = delete;
  BreakSignals& operator=(const BreakSignals&) = delete;
  ~BreakSignals();

  // True when a signal arrived since the last call.
  bool take();
  // While a window's events run, a signal also posts an event of this type; 0 stops.
  void postTo(std::uint32_t event_type);
  // Without a window: sleeps until a signal or timeout_ms (-1: no timeout);
  // false when the time ran out.
  bool sleep(int timeout_ms);

 private:
  // From the system's side, once the flag is set: posts the event and wakes sleep().
  void wake();

  // Set before wake(); read by take() and sleep(). Lock-free, so that a
  // POSIX signal handler may set it.
  static std::atomic<bool> signalled_;
  static_assert(std::atomic<bool>::is_always_lock_free);

  struct System;  // each system's file defines it
  std::unique_ptr<System> system_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  void (*post_)(std::uint32_t);
  std::uint32_t eventType_ = 0;
};

}  // namespace quorvalent
