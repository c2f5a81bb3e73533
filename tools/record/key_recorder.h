#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/base/backend.h"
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
class KeyRecorder final : public Backend {
 public:
  // Writes each line to out as soon as it is known, flushed.
  KeyRecorder(Backend& real, std::ostream& out);

  bool openScreen(std::string& error) override {
    const bool opened = real_.openScreen(error);
    if (opened) screenOpened_ = true;
    return opened;
  }
  void closeScreen() override { real_.closeScreen(); }
  int64_t nowMs() override { return now_ms_; }
  void poll(const FrameBuffer& fb, InputSink& sink) override;
  void idle(const FrameBuffer& fb, InputSink& sink) override;
  void waitForInput(const FrameBuffer& fb, InputSink& sink) override;
  void waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) override;
  void holdScreen(const FrameBuffer& fb) override { real_.holdScreen(fb); }
  void showingScreen(ScreenKind kind) override { real_.showingScreen(kind); }
  void setTone(int freq_hz) override { real_.setTone(freq_hz); }
  uint64_t clockSeed() override;
  void writeConsole(std::string_view utf8) override { real_.writeConsole(utf8); }
  void writeError(std::string_view utf8) override { real_.writeError(utf8); }
  std::string consoleFailure() const override { return real_.consoleFailure(); }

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

  int64_t realMs() { return real_.nowMs() - realStart_ms_; }
  // Waits in the real backend until it has given some input, then hands all
  // of it on at one moment, as a replay's wait for a key does.
  void waitForKey(const FrameBuffer& fb, InputSink& sink, bool idle);
  // Delivers everything held, in order, and writes it down.
  void handOn(InputSink& sink);
  // A lost screen goes to the program as it came: no script can hold it.
  void passOnLoss(InputSink& sink);

  Backend& real_;
  std::ostream& out_;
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
