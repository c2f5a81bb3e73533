#include "platform/base/key_gate.h"

namespace quorvalent {

GateVerdict KeyGate::press(const KeyPress& event, InputSink& sink) {
  if (event.key.action == KeyAction::kBreak) {
    breakPressed(sink);
    return GateVerdict::kWake;
  }
  if (paused_) {
    if (event.repeat || event.modifier) return GateVerdict::kHeld;
    paused_ = false;
    return GateVerdict::kWake;
  }
  switch (event.key.action) {
    case KeyAction::kKey:
      deliver(event.key.key, sink);
      return GateVerdict::kWake;
    case KeyAction::kText:
      return GateVerdict::kText;
    case KeyAction::kPause:
      paused_ = !broken_;
      return GateVerdict::kSpent;
    // A held key toggles or saves once.
    case KeyAction::kFullscreen:
      return event.repeat ? GateVerdict::kSpent : GateVerdict::kFullscreen;
    case KeyAction::kScreenshot:
      return event.repeat ? GateVerdict::kSpent : GateVerdict::kScreenshot;
    case KeyAction::kHints:
      return event.repeat ? GateVerdict::kSpent : GateVerdict::kHints;
    case KeyAction::kNone:
    case KeyAction::kBreak:
      break;
  }
  return GateVerdict::kSpent;
}

GateVerdict KeyGate::press(const KeyPress& event, HeldKey& hold, InputSink& sink) {
  if (event.repeat && (!sink.queueCounts().looking || hold.waiting(sink))) {
    return GateVerdict::kHeld;
  }
  const uint64_t before = sink.queueCounts().taken;
  const GateVerdict verdict = press(event, sink);
  const uint64_t after = sink.queueCounts().taken;
  // A key lost on a full queue leaves nothing to wait for.
  hold.mark_ = after != before ? after : 0;
  return verdict;
}

void KeyGate::typed(PcKey key, InputSink& sink) {
  if (!paused_) deliver(key, sink);
}

void KeyGate::breakPressed(InputSink& sink) {
  paused_ = false;
  broken_ = true;
  sink.breakPressed();
  ++delivered_;
}

void KeyGate::deliver(PcKey key, InputSink& sink) {
  sink.keyPressed(key);
  ++delivered_;
}

GateVerdict HeldControl::press(PcKey key, int64_t now_ms, KeyGate& gate, InputSink& sink) {
  key_ = key;
  held_ = true;
  blocked_ = false;
  next_ms_ = now_ms + kRepeatDelay_ms;
  return gate.press(key, false, hold_, sink);
}

void HeldControl::letGo() {
  held_ = false;
  blocked_ = false;
  hold_.letGo();
}

void HeldControl::repeat(int64_t now_ms, KeyGate& gate, InputSink& sink) {
  if (!held_ || (!blocked_ && now_ms < next_ms_)) return;
  // While paused a repeat gives nothing and is not kept (as a keyboard's).
  const bool paused = gate.paused();
  if (gate.press(key_, true, hold_, sink) == GateVerdict::kHeld && !paused) {
    blocked_ = true;
    return;
  }
  blocked_ = false;
  // One at a time, as a keyboard: a late wake-up does not bring a burst.
  next_ms_ += kRepeatEvery_ms;
  if (next_ms_ <= now_ms) next_ms_ = now_ms + kRepeatEvery_ms;
}

}  // namespace quorvalent
