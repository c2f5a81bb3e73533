#pragma once

#include <cstdint>

#include "platform/base/forwarding_backend.h"

namespace quorvalent {

// A backend whose clock runs speed times as fast as the real one's, so that
// every wait of the game (frames, tones, delays) lasts 1/speed of its time.
// The game sees its own milliseconds throughout: a recorder over this keeps
// its key times on the game's clock, and its script replays the same. The
// speed may change during the run; the game's clock goes on from where it was.
class PacedBackend final : public ForwardingBackend {
 public:
  PacedBackend(Backend& real, int speed) : ForwardingBackend(real), speed_(speed) {}

  int64_t nowMs() override { return gameBase_ms_ + (inner().nowMs() - realBase_ms_) * speed_; }
  // Never early: the real deadline is rounded up.
  bool wait(int64_t deadline_ms, InputSink& sink) override {
    if (deadline_ms == kNoWait || deadline_ms == kNoDeadline)
      return inner().wait(deadline_ms, sink);
    return inner().wait(realBase_ms_ + (deadline_ms - gameBase_ms_ + speed_ - 1) / speed_, sink);
  }
  void setSpeed(int speed) {
    const int64_t real_ms = inner().nowMs();
    gameBase_ms_ += (real_ms - realBase_ms_) * speed_;
    realBase_ms_ = real_ms;
    speed_ = speed;
  }

 private:
  int64_t speed_;
  // Where the game's clock and the real one stood at the last change of speed.
  int64_t gameBase_ms_ = 0;
  int64_t realBase_ms_ = 0;
};

}  // namespace quorvalent
