/*
 * Hands each virtual call of Backend to the wrapped backend, while the non-virtual waits, such as
 * poll() and waitUntil(), run on the wrapper itself. Those waits call present(), wait() and
 * paused() virtually, so a subclass's override of one takes effect inside them too.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/backend.h"

namespace quorvalent {

// A backend over another one that passes everything on: a class that wraps a
// backend overrides only what it changes.
class ForwardingBackend : public Backend {
 public:
  // Only a reference is kept, so inner must outlive this object.
  explicit ForwardingBackend(Backend& inner) : inner_(inner) {}

  bool openScreen(std::string& error) override { return inner_.openScreen(error); }
  void closeScreen() override { inner_.closeScreen(); }
  void present(const FrameBuffer& fb) override { inner_.present(fb); }
  bool wait(int64_t deadline_ms, InputSink& sink) override {
    return inner_.wait(deadline_ms, sink);
  }
  // Backend has a default for this one, so without the forward the code would still compile, but a
  // pause in the wrapped backend would no longer hold the waits.
  bool paused() const override { return inner_.paused(); }
  void inputEnded(std::string_view waiting_in) override { inner_.inputEnded(waiting_in); }
  int64_t nowMs() override { return inner_.nowMs(); }
  void holdScreen(const FrameBuffer& fb, InputSink& sink) override { inner_.holdScreen(fb, sink); }
  void showingScreen(ScreenKind kind) override { inner_.showingScreen(kind); }
  void setTone(int freq_hz) override { inner_.setTone(freq_hz); }
  uint64_t clockSeed() override { return inner_.clockSeed(); }
  void writeConsole(std::string_view utf8) override { inner_.writeConsole(utf8); }
  void writeError(std::string_view utf8) override { inner_.writeError(utf8); }
  std::string consoleFailure() const override { return inner_.consoleFailure(); }

 protected:
  Backend& inner() { return inner_; }
  const Backend& inner() const { return inner_; }

 private:
  Backend& inner_;
};

}  // namespace quorvalent
