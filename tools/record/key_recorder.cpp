#include "tools/record/key_recorder.h"

#include <algorithm>
#include <utility>

namespace quorvalent::record {

KeyRecorder::KeyRecorder(Backend& real, std::ostream& out)
    : ForwardingBackend(real), out_(out), realStart_ms_(real.nowMs()) {}

void KeyRecorder::Tap::keyPressed(PcKey key) {
  recorder_.held_.push_back({recorder_.realMs(), {.key = key}});
}

QueueCounts KeyRecorder::Tap::queueCounts() const {
  if (recorder_.game_ == nullptr) return {};
  QueueCounts counts = recorder_.game_->queueCounts();
  counts.taken += recorder_.held_.size();
  return counts;
}

void KeyRecorder::Tap::breakPressed() {
  recorder_.held_.push_back({recorder_.realMs(), {.isBreak = true}});
}

void KeyRecorder::Tap::screenLost(std::string_view reason) {
  recorder_.screenLost_ = true;
  recorder_.lostReason_ = reason;
}

void KeyRecorder::passOnLoss(InputSink& sink) {
  if (screenLost_) sink.screenLost(lostReason_);
}

bool KeyRecorder::wait(int64_t deadline_ms, InputSink& sink) {
  // The game's waits show the picture before they wait.
  if (shown_ == nullptr) return false;
  game_ = &sink;
  bool came = false;
  if (deadline_ms == kNoDeadline) {
    came = waitForKey(*shown_, sink);
  } else if (deadline_ms > now_ms_) {
    came = waitFor(deadline_ms, *shown_, sink);
  } else {
    inner().poll(*shown_, tap_);
    passOnLoss(sink);
  }
  game_ = nullptr;
  return came;
}

bool KeyRecorder::waitForKey(const FrameBuffer& fb, InputSink& sink) {
  inner().poll(fb, tap_);
  // A replay's wait for a key always gets one: it moves the clock on to it.
  while (held_.empty() && !screenLost_) inner().waitForInput(fb, tap_);
  if (held_.empty()) {
    passOnLoss(sink);
    return true;
  }
  // Past every moment a replay has already looked at.
  now_ms_ = std::max(now_ms_ + 1, held_.front().real_ms);
  for (Held& held : held_) held.event.at_ms = now_ms_;
  handOn(sink);
  passOnLoss(sink);
  return true;
}

bool KeyRecorder::waitFor(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) {
  const int64_t start_ms = now_ms_;
  const int64_t realStart_ms = realMs();
  const int64_t realEnd_ms = realStart_ms + (deadline_ms - start_ms);
  while (realMs() < realEnd_ms) inner().waitUntil(realEnd_ms + realStart_ms_, fb, tap_);
  // Each input at the moment of this wait it came at; input held from a
  // poll before, and input that came while the wait ran late, at its ends.
  for (Held& held : held_) {
    held.event.at_ms =
        std::clamp(start_ms + (held.real_ms - realStart_ms), start_ms + 1, deadline_ms);
  }
  handOn(sink);
  passOnLoss(sink);
  // The game's clock stands at the deadline: this wait is over.
  now_ms_ = deadline_ms;
  if (delays != nullptr) *delays << deadline_ms << ' ' << realMs() << '\n' << std::flush;
  return false;
}

void KeyRecorder::handOn(InputSink& sink) {
  if (!held_.empty() && beforeFirstInput) std::exchange(beforeFirstInput, nullptr)();
  std::vector<replay::ScriptEvent> line;
  for (std::size_t i = 0; i < held_.size(); ++i) {
    const replay::ScriptEvent& event = held_[i].event;
    if (event.isBreak) {
      sink.breakPressed();
    } else {
      sink.keyPressed(event.key);
    }
    line.push_back(event);
    if (i + 1 == held_.size() || held_[i + 1].event.at_ms != event.at_ms) {
      out_ << replay::printScript(line) << std::flush;
      line.clear();
    }
  }
  held_.clear();
}

uint64_t KeyRecorder::clockSeed() {
  const uint64_t seed = inner().clockSeed();
  out_ << "# seed: " << seed << "\n# (replay with --seed " << seed << ")\n" << std::flush;
  return seed;
}

}  // namespace quorvalent::record
