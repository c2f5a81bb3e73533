#include "platform/base/backend.h"

namespace quorvalent {
namespace {

// What reaches the game during one of the waits, counted on its way: the
// waits end on what came, whichever way it came (a key table, a pad, a
// guest's line, a script).
class Watch final : public InputSink {
 public:
  explicit Watch(InputSink& to) : to_(to) {}
  void keyPressed(PcKey key) override {
    to_.keyPressed(key);
    ++delivered;
  }
  QueueCounts queueCounts() const override { return to_.queueCounts(); }
  void breakPressed() override {
    to_.breakPressed();
    ++delivered;
  }
  void stopRequested() override {
    to_.stopRequested();
    stopped = true;
  }
  void screenLost(std::string_view reason) override {
    to_.screenLost(reason);
    lost = true;
  }

  uint64_t delivered = 0;  // keys and breaks
  bool stopped = false;    // a signal asked the game to stop
  bool lost = false;       // the screen went

 private:
  InputSink& to_;
};

}  // namespace

bool Backend::step(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) {
  present(fb);
  bool came = wait(deadline_ms, sink);
  while (paused()) {
    present(fb);
    came = wait(kNoDeadline, sink) || came;
  }
  return came;
}

void Backend::poll(const FrameBuffer& fb, InputSink& sink) {
  step(kNoWait, fb, sink);
  present(fb);
}

void Backend::idle(const FrameBuffer& fb, InputSink& sink) {
  // An event already waiting is the next event, even one that brings no key
  // (a guest's line closing): blocking after it would miss it.
  Watch watch(sink);
  if (!step(kNoWait, fb, watch) && watch.delivered == 0 && !step(kNoDeadline, fb, watch)) {
    inputEnded("a key poll loop");
  }
  present(fb);
}

void Backend::waitForInput(const FrameBuffer& fb, InputSink& sink) {
  Watch watch(sink);
  step(kNoWait, fb, watch);
  while (watch.delivered == 0 && !watch.lost) {
    if (!step(kNoDeadline, fb, watch)) inputEnded("readKey");
  }
  present(fb);
}

void Backend::waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) {
  Watch watch(sink);
  step(kNoWait, fb, watch);
  // A signal's stop or the screen's loss ends the delay in progress: the
  // game ends without waiting it out.
  while (!watch.stopped && !watch.lost && step(deadline_ms, fb, watch)) {
  }
  present(fb);
}

}  // namespace quorvalent
