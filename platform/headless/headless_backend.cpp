/*
 * Plays a script of keys, breaks and screen losses on a simulated clock, which a wait moves
 * straight to the next input or the deadline without sleeping. The schedule calls fill a
 * time-ordered queue; deliverDue hands what is due to the sink, and wait runs it before and after
 * moving the clock to an input. A program that goes on too long after the script's end is stopped
 * with ProgramExit, the reason added to errors_.
 */
#include "platform/headless/headless_backend.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/base/program_exit.h"

namespace quorvalent {

void HeadlessBackend::schedule(int64_t at_ms, Input input) {
  lastInput_ms_ = std::max(lastInput_ms_, at_ms);
  // Stable: input scheduled for the same moment keeps its order. Scripts
  // come in time order, so this is nearly always the end: what goes in is
  // put there and moved back into place (which the page's build holds in
  // far less code than the deque's insert).
  std::size_t moment = moments_.size();
  // moments_ holds one time and count for each run of inputs_ due together, so stepping back over
  // a later moment skips its whole count. With moments (10, 2) and (30, 1), an input at 20 goes to
  // moment 1, index 2.
  std::size_t index = inputs_.size();
  while (moment > 0 && moments_[moment - 1].at_ms > at_ms) {
    --moment;
    index -= moments_[moment].count;
  }
  if (moment > 0 && moments_[moment - 1].at_ms == at_ms) {
    ++moments_[moment - 1].count;
  } else {
    moments_.push_back({at_ms, 1});
    for (std::size_t i = moments_.size() - 1; i > moment; --i) {
      std::swap(moments_[i], moments_[i - 1]);
    }
  }
  inputs_.push_back(input);
  for (std::size_t i = inputs_.size() - 1; i > index; --i) std::swap(inputs_[i], inputs_[i - 1]);
}

// Needs a non-empty queue; the counts in moments_ keep adding up to the size of inputs_.
HeadlessBackend::Input HeadlessBackend::popInput() {
  const Input input = inputs_.front();
  inputs_.pop_front();
  if (--moments_.front().count == 0) moments_.pop_front();
  return input;
}

void HeadlessBackend::scheduleKey(int64_t at_ms, PcKey key) {
  schedule(at_ms, {false, key});
}

void HeadlessBackend::scheduleText(int64_t at_ms, std::string_view cp866) {
  for (char c : cp866) scheduleKey(at_ms, characterKey(static_cast<uint8_t>(c)));
}

void HeadlessBackend::scheduleBreak(int64_t at_ms) {
  schedule(at_ms, {true, {}});
}

void HeadlessBackend::scheduleScreenLoss(int64_t at_ms, std::string reason) {
  screenLossReason_ = std::move(reason);
  schedule(at_ms, {false, {}, true});
}

bool HeadlessBackend::openScreen(std::string& error) {
  if (!screenFailure_.empty()) {
    error = screenFailure_;
    return false;
  }
  screenOpen_ = true;
  return true;
}

bool HeadlessBackend::deliverDue(InputSink& sink) {
  bool delivered = false;
  while (!inputs_.empty() && nextInputMs() <= now_ms_) {
    const Input input = popInput();
    if (input.screenLoss) {
      screenOpen_ = false;
      sink.screenLost(screenLossReason_);
    } else if (input.isBreak) {
      gate_.breakPressed(sink);
    } else {
      gate_.press(input.key, false, sink);
    }
    delivered = true;
  }
  return delivered;
}

bool HeadlessBackend::wait(int64_t deadline_ms, InputSink& sink) {
  if (deliverDue(sink)) return true;
  if (deadline_ms == kNoDeadline) {
    // The program waits for input the script has not made available yet.
    callWaitHook();
    if (inputs_.empty()) return false;
  }
  if (!inputs_.empty() && nextInputMs() <= deadline_ms) {
    // max keeps the clock from going back if the input's moment has already passed.
    now_ms_ = std::max(now_ms_, nextInputMs());
    return deliverDue(sink);
  }
  // Clamped so that the sum cannot overflow. With the last input at 500, a limit of 2000 and
  // nothing left queued, a wait past 2500 ends the run at 2500; a negative limit turns this off.
  const int64_t end_ms =
      quietLimit_ms_ > INT64_MAX - lastInput_ms_ ? INT64_MAX : lastInput_ms_ + quietLimit_ms_;
  if (quietLimit_ms_ >= 0 && inputs_.empty() && deadline_ms > end_ms) {
    now_ms_ = std::max(now_ms_, end_ms);
    callWaitHook();
    errors_ += "headless: the key script ended at " + std::to_string(lastInput_ms_) + " ms and " +
               std::to_string(quietLimit_ms_) +
               " ms later the program still had not waited for a key\n";
    throw ProgramExit{kExitScriptEnded};
  }
  now_ms_ = std::max(now_ms_, deadline_ms);
  return false;
}

void HeadlessBackend::inputEnded(std::string_view waiting_in) {
  if (!inputs_.empty()) return;
  std::string message = "headless: the key script has ended while the program waits in ";
  message += waiting_in;
  message += '\n';
  errors_ += message;
  throw ProgramExit{kExitScriptEnded};
}

void HeadlessBackend::setTone(int freq_hz) {
  if (freq_hz == currentTone_hz_) return;
  // A tone still sounding has stop_ms -1 until the next change of frequency closes it here.
  if (currentTone_hz_ != 0) tones_.back().stop_ms = now_ms_;
  if (freq_hz != 0) tones_.push_back({now_ms_, -1, freq_hz});
  currentTone_hz_ = freq_hz;
}

}  // namespace quorvalent
