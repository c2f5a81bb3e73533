#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace quorvalent {

// The system's requests to stop as Ctrl+Break, waking whatever wait the game
// is in at once. On POSIX systems (break_signals_posix.cpp): SIGINT, SIGTERM
// and SIGHUP (the terminal closed); SIGPIPE ignored, so that a closed
// standard output is a write that fails rather than the end of the game. On
// Windows (break_signals_windows.cpp): Ctrl+C, Ctrl+Break and the console
// window's close. Each arrival turns into an SDL event (which ends SDL's
// event wait) and a notification for waits made without a window. No wait
// needs a timer slice to notice one. One instance at a time.
class BreakSignals {
 public:
  BreakSignals();
  BreakSignals(const BreakSignals&) = delete;
  BreakSignals& operator=(const BreakSignals&) = delete;
  ~BreakSignals();

  // True when a signal arrived since the last call.
  bool take();
  // While SDL's events run, a signal also posts an event of this type; 0 stops.
  void postTo(Uint32 event_type);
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
  Uint32 eventType_ = 0;
};

}  // namespace quorvalent
