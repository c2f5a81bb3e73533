#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/real_clock_backend.h"
#include "platform/sdl/present_path.h"

namespace quorvalent {

// The backend for players: a real window, keyboard and speaker through SDL2.
// SDL's own types stay behind this header.
class SdlBackend final : public RealClockBackend {
 public:
  explicit SdlBackend(PresentPath path = PresentPath::kChoose);
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;
  ~SdlBackend() override;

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
  std::string consoleFailure() const override;

  // For tests and the benchmark.
  struct PresentCounts {
    uint64_t uploads = 0;   // frames converted and sent to the texture
    uint64_t presents = 0;  // times the window was redrawn
  };
  PresentCounts presentCounts() const;
  // Blocking waits that ended at their time limit rather than with an event.
  uint64_t timeouts() const;
  // A sound device is there to play on.
  bool audioOpen() const;
  // The device is open now (it is closed while the speaker is quiet).
  bool audioDeviceOpen() const;
  // SDL's video driver and the present path in use, e.g. "x11 / window
  // surface" or "x11 / opengl".
  std::string driverNames() const;
  // What the window shows, read back: the drawable's size and its pixels as
  // 0xAARRGGBB, row-major. Empty without a screen.
  struct Snapshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
  };
  Snapshot snapshot();

 protected:
  void waitUntilUs(int64_t end_us, const FrameBuffer& fb, InputSink& sink) override;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

std::unique_ptr<Backend> makeSdlBackend();

}  // namespace quorvalent
