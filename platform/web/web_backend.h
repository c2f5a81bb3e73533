#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/changed_area.h"
#include "platform/base/real_clock_backend.h"
#include "platform/web/web_input.h"

namespace quorvalent {

// The backend for the browser: the page's canvas, keyboard and Web Audio.
// Emscripten stays in web_backend.cpp. There is one page, so there is at
// most one of these at a time.
class WebBackend final : public RealClockBackend {
 public:
  WebBackend();
  WebBackend(const WebBackend&) = delete;
  WebBackend& operator=(const WebBackend&) = delete;
  ~WebBackend() override;

  bool openScreen(std::string& error) override;
  void closeScreen() override;
  int64_t nowUs() override;
  // Only the rows that changed since the last picture go to the canvas.
  void present(const FrameBuffer& fb) override;
  bool paused() const override { return input_.paused(); }
  void showingScreen(ScreenKind kind) override;
  void holdScreen(const FrameBuffer& fb, InputSink& sink) override;
  void setTone(int freq_hz) override;
  uint64_t clockSeed() override;
  void writeConsole(std::string_view utf8) override;
  void writeError(std::string_view utf8) override;

  // The run is over: the page shows the exit status and offers a new start.
  void finish(int status);

  // From the page, while the program is suspended in one of the waits: a
  // keydown (or a control standing for one); returns the page's reply bits.
  // A held touch control names its hold (see web::PageInput::keyDown).
  int keyDown(const web::KeyDown& event, int hold = 0);
  void letGo(int hold) { input_.letGo(hold); }
  // The page's pads (the Gamepad API), which it reads while one is plugged
  // in: a slot for a new one (-1 when all are taken), one gone, and what a
  // pad shows now. These return the reply bits and, from bit 8 on, how many
  // keys reached the game.
  int padAttach() { return input_.padAttach(); }
  int padDetach(int slot);
  int pad(int slot, const PadState& state);

 protected:
  // Every wait is a turn of the page's (Asyncify): a poll only once the
  // program has been busy past its budget.
  bool waitUs(int64_t end_us, InputSink& sink) override;

 private:
  // Hands control to the page for up to timeout_ms (forever when negative),
  // or until input wakes it; keys arrive through keyDown meanwhile.
  void suspend(double timeout_ms, InputSink& sink);
  void repeatHeld(InputSink& sink);

  web::PageInput input_;
  bool screenHeld_ = false;  // the closing text screen stays on the canvas
  uint64_t presentedGeneration_ = 0;
  ChangedArea changed_;           // what the canvas shows
  std::vector<uint32_t> pixels_;  // the same, as canvas bytes
  int tone_hz_ = 0;
  bool repeatOwed_ = false;  // a poll's repeat of the held controls waits for the pause's end
};

}  // namespace quorvalent
