#pragma once

#include <memory>

#include "platform/base/real_clock_backend.h"

namespace quorvalent {

// The backend for the browser: the page's canvas, keyboard and Web Audio.
// Emscripten's own types stay behind this header. There is one page, so
// there is at most one of these at a time.
class WebBackend final : public RealClockBackend {
 public:
  WebBackend();
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;
  ~WebBackend() override;

  bool openScreen(std::string& error) override;
  void closeScreen() override;
  int64_t nowUs() override;
  void poll(const FrameBuffer& fb, InputSink& sink) override;
  void idle(const FrameBuffer& fb, InputSink& sink) override;
  void waitForInput(const FrameBuffer& fb, InputSink& sink) override;
  void setTone(int freq_hz) override;
  uint64_t clockSeed() override;
  void writeConsole(std::string_view utf8) override;
  void writeError(std::string_view utf8) override;

  // The run is over: the page shows the exit status and offers a new start.
  void finish(int status);

  class Impl;

 protected:
  void waitUntilUs(int64_t end_us, const FrameBuffer& fb, InputSink& sink) override;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvalent
