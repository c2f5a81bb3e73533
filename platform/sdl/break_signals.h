#pragma once

#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>

namespace quorvalent {

// SIGINT, SIGTERM and SIGHUP (the terminal closed) as Ctrl+Break, waking
// whatever wait the game is in at once; SIGPIPE ignored, so that a closed
// standard output is a write that fails rather than the end of the game.
// The handler only writes to a pipe; a thread of ours that sleeps on the
// pipe turns each signal into an SDL event (which ends SDL's event wait) and
// a notification for waits made without a window. No wait needs a timer
// slice to notice a signal. One instance at a time.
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
  void watch();

  struct sigaction oldSigint_ {};
  struct sigaction oldSigterm_ {};
  struct sigaction oldSighup_ {};
  struct sigaction oldSigpipe_ {};
  int pipe_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable arrived_;
  Uint32 eventType_ = 0;
  std::thread watcher_;
};

}  // namespace quorvalent
