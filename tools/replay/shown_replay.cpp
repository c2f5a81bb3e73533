#include "tools/replay/shown_replay.h"

#include <algorithm>

namespace quorvalent::replay {
namespace {

// A change of speed shows within this much real time, even in a long wait.
constexpr int64_t kSlice_ms = 250;
// Later than this (a paused page, a tab in the background), the replay goes
// on from where it is instead of rushing to catch up.
constexpr int64_t kLate_ms = 500;

// What the real backend's player presses: a replay takes none of it.
class IgnoredInput final : public InputSink {
 public:
  void keyPressed(PcKey) override {}
  void breakPressed() override {}
};

}  // namespace

void schedule(HeadlessBackend& backend, const ScriptEvent& event) {
  if (event.isBreak) {
    backend.scheduleBreak(event.at_ms);
  } else {
    backend.scheduleKey(event.at_ms, event.key);
  }
}

ShownReplay::ShownReplay(Backend& real, uint64_t seed, int speed)
    : real_(real), script_(seed), speed_(std::max(speed, 1)), realBase_ms_(real.nowMs()) {}

void ShownReplay::endRunAfterLastInput(int64_t ms) {
  quietLimit_ms_ = ms;
  script_.endRunAfterLastInput(ms);
}

void ShownReplay::setSpeed(int speed) {
  const int64_t now_ms = real_.nowMs();
  virtualBase_ms_ += (now_ms - realBase_ms_) * speed_;
  realBase_ms_ = now_ms;
  speed_ = std::max(speed, 1);
}

bool ShownReplay::openScreen(std::string& error) {
  return script_.openScreen(error) && real_.openScreen(error);
}

void ShownReplay::keepPace(int64_t virtual_ms, const FrameBuffer& fb) {
  IgnoredInput ignored;
  real_.poll(fb, ignored);  // the picture the replay tool takes here, shown even when late
  for (;;) {
    const int64_t due_ms = realBase_ms_ + (virtual_ms - virtualBase_ms_ + speed_ - 1) / speed_;
    const int64_t now_ms = real_.nowMs();
    if (now_ms >= due_ms) {
      if (now_ms - due_ms > kLate_ms) {
        realBase_ms_ = now_ms;
        virtualBase_ms_ = virtual_ms;
      }
      return;
    }
    real_.waitUntil(std::min(due_ms, now_ms + kSlice_ms), fb, ignored);
  }
}

// A wait for a key lasts until the script's next one, as the replay's clock
// jumps there; a key already due is read at once, with no picture taken.
void ShownReplay::keepPaceToNextInput(const FrameBuffer& fb) {
  const int64_t next_ms = script_.nextInputAt();
  if (next_ms < 0) {
    keepPace(script_.nowMs(), fb);  // the script has ended: the run's last picture
  } else if (next_ms > script_.nowMs()) {
    keepPace(next_ms, fb);
  }
}

// The real screen shows what the replay tool's frames show, taken as it
// takes them: at the waits, not at the polls between (a Ctrl+Break's run
// draws once more before it ends, which no frame shows).
bool ShownReplay::wait(int64_t deadline_ms, InputSink& sink) {
  if (shown_ != nullptr && deadline_ms == kNoDeadline) {
    keepPaceToNextInput(*shown_);
  } else if (shown_ != nullptr && deadline_ms != kNoWait) {
    int64_t until_ms = deadline_ms;
    if (script_.nextInputAt() < 0 && quietLimit_ms_ >= 0 &&
        script_.lastInputAt() <= INT64_MAX - quietLimit_ms_) {
      until_ms = std::min(until_ms, script_.lastInputAt() + quietLimit_ms_);
    }
    keepPace(until_ms, *shown_);
  }
  return script_.wait(deadline_ms, sink);
}

void ShownReplay::setTone(int freq_hz) {
  script_.setTone(freq_hz);
  real_.setTone(freq_hz);
}

}  // namespace quorvalent::replay
