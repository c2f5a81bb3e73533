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

int PageInput::keyDown(const KeyDown& event) {
  const KeyOutcome outcome = decideKeyDown(event);
  const int reply = outcome.preventDefault ? kReplyPreventDefault : 0;
  if (sink_ == nullptr || !screenOpen_) return reply;
  switch (gate_.press(outcome.press, *sink_)) {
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

// What the pads send reaches the game only while a wait takes input.
template <typename Send>
int PageInput::throughPads(Send send) {
  NoSink nowhere;
  const bool usable = sink_ != nullptr && screenOpen_;
  const uint64_t before = gate_.delivered();
  const bool paused = gate_.paused();
  send(usable ? *sink_ : nowhere);
  if (!usable) return 0;
  const uint64_t keys = gate_.delivered() - before;
  const bool woke = keys > 0 || (paused && !gate_.paused());
  return (woke ? kReplyWake : 0) | static_cast<int>(keys) << kReplyKeysShift;
}

int PageInput::padDetach(int slot) {
  return throughPads([&](InputSink& sink) { pads_.detach(slot, gate_, sink); });
}

int PageInput::pad(int slot, const PadState& state, int64_t now_ms) {
  return throughPads([&](InputSink& sink) { pads_.update(slot, state, now_ms, gate_, sink); });
}

}  // namespace quorvalent::web
