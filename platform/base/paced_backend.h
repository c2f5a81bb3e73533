#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/backend.h"

namespace quorvalent {

// A backend whose clock runs speed times as fast as the real one's, so that
// every wait of the game (frames, tones, delays) lasts 1/speed of its time.
// The game sees its own milliseconds throughout: a recorder over this keeps
// its key times on the game's clock, and its script replays the same. The
// speed may change during the run; the game's clock goes on from where it was.
class PacedBackend final : public Backend {
 public:
  PacedBackend(Backend& real, int speed) : real_(real), speed_(speed) {}

  bool openScreen(std::string& error) override { return real_.openScreen(error); }
  void closeScreen() override { real_.closeScreen(); }
  int64_t nowMs() override { return gameBase_ms_ + (real_.nowMs() - realBase_ms_) * speed_; }
  void poll(const FrameBuffer& fb, InputSink& sink) override { real_.poll(fb, sink); }
  void idle(const FrameBuffer& fb, InputSink& sink) override { real_.idle(fb, sink); }
  void waitForInput(const FrameBuffer& fb, InputSink& sink) override {
    real_.waitForInput(fb, sink);
  }
  // Never early: the real deadline is rounded up.
  void waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) override {
    real_.waitUntil(realBase_ms_ + (deadline_ms - gameBase_ms_ + speed_ - 1) / speed_, fb, sink);
  }
  void setSpeed(int speed) {
    const int64_t real_ms = real_.nowMs();
    gameBase_ms_ += (real_ms - realBase_ms_) * speed_;
    realBase_ms_ = real_ms;
    speed_ = speed;
  }
  void holdScreen(const FrameBuffer& fb) override { real_.holdScreen(fb); }
  void showingScreen(ScreenKind kind) override { real_.showingScreen(kind); }
  void setTone(int freq_hz) override { real_.setTone(freq_hz); }
  uint64_t clockSeed() override { return real_.clockSeed(); }
  void writeConsole(std::string_view utf8) override { real_.writeConsole(utf8); }
  void writeError(std::string_view utf8) override { real_.writeError(utf8); }
  std::string consoleFailure() const override { return real_.consoleFailure(); }

 private:
  Backend& real_;
  int64_t speed_;
  // Where the game's clock and the real one stood at the last change of speed.
  int64_t gameBase_ms_ = 0;
  int64_t realBase_ms_ = 0;
};

}  // namespace quorvalent
