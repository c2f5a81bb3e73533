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

}  // namespace quorvalent
