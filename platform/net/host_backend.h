#pragma once

#include <string>
#include <string_view>

#include "platform/base/backend.h"
#include "platform/net/host_share.h"

namespace quorvalent::net {

// The game's backend as a host runs it: everything as without guests, and
// what the screen and the speaker show is published for them as well. The
// picture is taken each time the game hands it over, before a wait: it
// cannot change during one.
class HostBackend final : public Backend {
 public:
  HostBackend(Backend& real, HostShare& share) : real_(real), share_(share) {}

  bool openScreen(std::string& error) override { return real_.openScreen(error); }
  void closeScreen() override { real_.closeScreen(); }
  int64_t nowMs() override { return real_.nowMs(); }
  void poll(const FrameBuffer& fb, InputSink& sink) override {
    share_.publishFrame(fb);
    real_.poll(fb, sink);
  }
  void idle(const FrameBuffer& fb, InputSink& sink) override {
    share_.publishFrame(fb);
    real_.idle(fb, sink);
  }
  void waitForInput(const FrameBuffer& fb, InputSink& sink) override {
    share_.publishFrame(fb);
    real_.waitForInput(fb, sink);
  }
  void waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) override {
    share_.publishFrame(fb);
    real_.waitUntil(deadline_ms, fb, sink);
  }
  void holdScreen(const FrameBuffer& fb) override {
    share_.publishFrame(fb);
    real_.holdScreen(fb);
  }
  void showingScreen(ScreenKind kind) override {
    share_.publishScreen(kind);
    real_.showingScreen(kind);
  }
  // The tone's time is the share's own: a reading of the real clock here
  // would move the phase the real backend's waits keep to the game's readings.
  void setTone(int freq_hz) override {
    share_.publishTone(freq_hz);
    real_.setTone(freq_hz);
  }
  uint64_t clockSeed() override { return real_.clockSeed(); }
  // The game writes on its console only as it ends: its closing lines.
  void writeConsole(std::string_view utf8) override {
    share_.publishClosing(utf8);
    real_.writeConsole(utf8);
  }
  void writeError(std::string_view utf8) override { real_.writeError(utf8); }
  std::string consoleFailure() const override { return real_.consoleFailure(); }

 private:
  Backend& real_;
  HostShare& share_;
};

}  // namespace quorvalent::net
