#include "platform/headless/headless_backend.h"

#include <algorithm>

#include "platform/program_exit.h"

namespace quorvalent {

void HeadlessBackend::schedule(Event event) {
  // Stable: input scheduled for the same moment keeps its order.
  auto at = std::upper_bound(script_.begin(), script_.end(), event.at_ms,
                             [](int64_t t, const Event& e) { return t < e.at_ms; });
  script_.insert(at, event);
}

void HeadlessBackend::scheduleKey(int64_t at_ms, PcKey key) {
  schedule({at_ms, false, key});
}

void HeadlessBackend::scheduleText(int64_t at_ms, std::string_view cp866) {
  for (char c : cp866) scheduleKey(at_ms, characterKey(static_cast<uint8_t>(c)));
}

void HeadlessBackend::scheduleBreak(int64_t at_ms) {
  schedule({at_ms, true, {}});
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
  while (!script_.empty() && script_.front().at_ms <= now_ms_) {
    const Event event = script_.front();
    script_.pop_front();
    if (event.isBreak) {
      sink.breakPressed();
    } else {
      sink.keyPressed(event.key);
    }
    delivered = true;
  }
  return delivered;
}

void HeadlessBackend::skipToNextInput(const FrameBuffer& fb, InputSink& sink,
                                      std::string_view waiting_in) {
  if (deliverDue(sink)) return;
  if (waitHook_) waitHook_(fb, now_ms_);
  if (script_.empty()) {
    std::string message = "headless: the key script has ended while the program waits in ";
    message += waiting_in;
    message += '\n';
    errors_ += message;
    throw ProgramExit{kExitScriptEnded};
  }
  now_ms_ = std::max(now_ms_, script_.front().at_ms);
  deliverDue(sink);
}

void HeadlessBackend::poll(const FrameBuffer&, InputSink& sink) {
  deliverDue(sink);
}

void HeadlessBackend::idle(const FrameBuffer& fb, InputSink& sink) {
  skipToNextInput(fb, sink, "a key poll loop");
}

void HeadlessBackend::waitForInput(const FrameBuffer& fb, InputSink& sink) {
  skipToNextInput(fb, sink, "readKey");
}

void HeadlessBackend::waitUntil(int64_t deadline_ms, const FrameBuffer&, InputSink& sink) {
  while (!script_.empty() && script_.front().at_ms <= deadline_ms) {
    now_ms_ = std::max(now_ms_, script_.front().at_ms);
    deliverDue(sink);
  }
  now_ms_ = std::max(now_ms_, deadline_ms);
}

void HeadlessBackend::setTone(int freq_hz) {
  if (freq_hz == currentTone_hz_) return;
  if (currentTone_hz_ != 0) tones_.back().stop_ms = now_ms_;
  if (freq_hz != 0) tones_.push_back({now_ms_, -1, freq_hz});
  currentTone_hz_ = freq_hz;
}

}  // namespace quorvalent
