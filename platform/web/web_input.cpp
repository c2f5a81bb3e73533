/*
 * Takes the page's key, touch and pad events and sends what they mean to the game through one
 * gate. suspending() sets the sink the events go to, and resumed() clears it; with no sink or no
 * open screen, keyDown() still tells the page whether to keep the browser from acting, but
 * delivers nothing. Pad events run through throughPads(), which counts what the gate delivered to
 * build the reply.
 */
#include "platform/web/web_input.h"

namespace quorvalent::web {
namespace {

// Where a pad's stop key goes when no wait is taking input: it is lost.
class NoSink final : public InputSink {
 public:
  void keyPressed(PcKey) override {}
  void breakPressed() override {}
};

}  // namespace

KeyDown keyDownFromPage(std::string_view code, std::string_view key, int flags) {
  KeyDown event;
  event.code = code;
  event.key = key;
  event.shift = (flags & kShift) != 0;
  event.ctrl = (flags & kCtrl) != 0;
  event.alt = (flags & kAlt) != 0;
  event.altGraph = (flags & kAltGraph) != 0;
  event.repeat = (flags & kRepeat) != 0;
  return event;
}

void PageInput::setScreen(ScreenKind kind) {
  pads_.setScreen(kind);
  for (HeldControl& hold : touchHolds_) hold.letGo();
}

int PageInput::keyDown(const KeyDown& event, int hold, int64_t now_ms) {
  const KeyOutcome outcome = decideKeyDown(event);
  const int reply = outcome.preventDefault ? kReplyPreventDefault : 0;
  if (sink_ == nullptr || !screenOpen_) return reply;
  // Only a first press of a plain key starts a hold; the browser's own repeats and hold 0 go
  // straight to the gate. The range check also guards the index into touchHolds_.
  const bool held = hold > 0 && hold <= kTouchHolds && !event.repeat &&
                    outcome.press.key.action == KeyAction::kKey;
  const GateVerdict verdict =
      held ? touchHolds_[hold].press(outcome.press.key.key, now_ms, gate_, *sink_)
           : gate_.press(outcome.press, *sink_);
  switch (verdict) {
    case GateVerdict::kWake:
      return reply | kReplyWake;
    case GateVerdict::kFullscreen:
      return reply | kReplyFullscreen;
    case GateVerdict::kScreenshot:
      return reply | kReplyScreenshot;
    default:
      return reply;
  }
}

void PageInput::letGo(int hold) {
  if (hold > 0 && hold <= kTouchHolds) touchHolds_[hold].letGo();
}

void PageInput::repeatHeld(int64_t now_ms, InputSink& sink) {
  if (!screenOpen_) return;
  pads_.repeat(now_ms, gate_, sink);
  for (HeldControl& hold : touchHolds_) hold.repeat(now_ms, gate_, sink);
}

// What the pads send reaches the game only while a wait takes input.
template <typename Send>
int PageInput::throughPads(Send send) {
  NoSink nowhere;
  const bool usable = sink_ != nullptr && screenOpen_;
  const uint64_t before = gate_.delivered();
  const bool paused = gate_.paused();
  // The pads see the event even when no wait takes input, so their state keeps up with the page.
  send(usable ? *sink_ : nowhere);
  if (!usable) return 0;
  const uint64_t keys = gate_.delivered() - before;
  const bool woke = keys > 0 || (paused && !gate_.paused());
  // Two keys delivered give 2 << 8 with the wake bit 8, so 520.
  return (woke ? kReplyWake : 0) | static_cast<int>(keys) << kReplyKeysShift;
}

int PageInput::padDetach(int slot) {
  return throughPads([&](InputSink& sink) { pads_.detach(slot, gate_, sink); });
}

int PageInput::pad(int slot, const PadState& state, int64_t now_ms) {
  return throughPads([&](InputSink& sink) { pads_.update(slot, state, now_ms, gate_, sink); });
}

}  // namespace quorvalent::web
