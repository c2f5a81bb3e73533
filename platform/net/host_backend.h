#pragma once

#include <string_view>

#include "platform/base/forwarding_backend.h"
#include "platform/net/host_share.h"

namespace quorvalent::net {

// The game's backend as a host runs it: everything as without guests, and
// what the screen and the speaker show is published for them as well. The
// picture is taken each time it is shown, before a wait: it cannot change
// during one.
class HostBackend final : public ForwardingBackend {
 public:
  HostBackend(Backend& real, HostShare& share) : ForwardingBackend(real), share_(share) {}

  void present(const FrameBuffer& fb) override {
    share_.publishFrame(fb);
    inner().present(fb);
  }
  void holdScreen(const FrameBuffer& fb, InputSink& sink) override {
    share_.publishFrame(fb);
    inner().holdScreen(fb, sink);
  }
  void showingScreen(ScreenKind kind) override {
    share_.publishScreen(kind);
    inner().showingScreen(kind);
  }
  // The tone's time is the share's own: a reading of the real clock here
  // would move the phase the real backend's waits keep to the game's readings.
  void setTone(int freq_hz) override {
    share_.publishTone(freq_hz);
    inner().setTone(freq_hz);
  }
  // The game writes on its console only as it ends: its closing lines.
  void writeConsole(std::string_view utf8) override {
    share_.publishClosing(utf8);
    inner().writeConsole(utf8);
  }

 private:
  HostShare& share_;
};

}  // namespace quorvalent::net
