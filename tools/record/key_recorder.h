#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/forwarding_backend.h"
#include "tools/replay/script.h"

namespace quorvalent::record {

// Runs the program on a real backend and writes the input it delivers as a
// key script that the headless backend replays identically.
//
// The program sees the headless backend's virtual clock instead of the real
// one, kept as a replay of the script written so far would keep it, so that
// it makes the same calls in both runs. Input is handed on only where a
// replay can hand it on too: during a wait, stamped with a moment inside
// that wait of the virtual clock (the real moment, when the wait is for a
// key), and never in a poll, which a replay's keys never reach (whatever
// came before it was delivered by an earlier wait). A key the real backend
// gives in a poll is held for the wait that follows: at most one frame
// later than it would be without recording.
//
// Its one wait is made of the real backend's whole waits (which show the
// picture and hold a pause on their own, on the real clock): the pause,
// which no replay has, stays out of the game's clock.
class KeyRecorder final : public ForwardingBackend {
 public:
  // Writes each line to out as soon as it is known, flushed.
  KeyRecorder(Backend& real, std::ostream& out);

  bool openScreen(std::string& error) override {
    const bool opened = inner().openScreen(error);
    if (opened) screenOpened_ = true;
    return opened;
  }
  void present(const FrameBuffer& fb) override {
    shown_ = &fb;
    inner().present(fb);
  }
  bool wait(int64_t deadline_ms, InputSink& sink) override;
  // The real waits have held any pause already.
  bool paused() const override { return false; }
  int64_t nowMs() override { return now_ms_; }
  uint64_t clockSeed() override;

  // Called once, just before the first input is written down.
  std::function<void()> beforeFirstInput;
  // Where each delay's end is written, as it was due and as it came (the
  // game's milliseconds, at its pace): how late the real waits ran.
  std::ostream* delays = nullptr;
  // The game's window opened: the recording has begun.
  bool screenOpened() const { return screenOpened_; }

 private:
  // Takes what the real backend delivers, with the real time it came at.
  class Tap final : public InputSink {
   public:
    explicit Tap(KeyRecorder& recorder) : recorder_(recorder) {}
    void keyPressed(PcKey key) override;
    // The game's queue, with the keys held here for it counted in: a held
    // control repeats only once the game has read its last key.
    QueueCounts queueCounts() const override;
    void breakPressed() override;
    void screenLost(std::string_view reason) override;

   private:
    KeyRecorder& recorder_;
  };
  struct Held {
    int64_t real_ms;  // since the start
    replay::ScriptEvent event;
  };

  int64_t realMs() { return inner().nowMs() - realStart_ms_; }
  // Waits in the real backend until it has given some input, then hands all
  // of it on at one moment, as a replay's wait for a key does.
  bool waitForKey(const FrameBuffer& fb, InputSink& sink);
  // The same length of real time as the game's wait, from now.
  bool waitFor(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink);
  // Delivers everything held, in order, and writes it down.
  void handOn(InputSink& sink);
  // A lost screen goes to the program as it came: no script can hold it.
  void passOnLoss(InputSink& sink);

  std::ostream& out_;
  const FrameBuffer* shown_ = nullptr;  // the picture the game's wait began with
  Tap tap_{*this};
  const InputSink* game_ = nullptr;  // the sink of the game's latest call
  int64_t realStart_ms_;
  int64_t now_ms_ = 0;
  std::vector<Held> held_;
  bool screenLost_ = false;
  bool screenOpened_ = false;
  std::string lostReason_;
};

}  // namespace quorvalent::record
