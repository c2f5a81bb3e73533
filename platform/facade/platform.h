#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/backend.h"
#include "platform/base/fixed_text.h"
#include "platform/base/framebuffer.h"
#include "platform/base/program_exit.h"
#include "platform/facade/console.h"
#include "platform/facade/keyboard.h"
#include "platform/facade/random.h"

namespace quorvalent {

// Sees every platform call that waits, reads a key, draws a number or
// sounds, with the time at which the call began.
class PlatformObserver {
 public:
  virtual ~PlatformObserver() = default;
  virtual void onDelay(int64_t /*t_ms*/, int /*ms*/) {}
  virtual void onReadKey(int64_t /*t_ms*/, uint8_t /*byte*/) {}
  virtual void onRandom(int64_t /*t_ms*/, int /*n*/, int /*value*/) {}
  virtual void onTone(int64_t /*t_ms*/, int /*freq_hz*/) {}
  virtual void onToneOff(int64_t /*t_ms*/) {}
};

// The services the game calls, named and shaped as the game expects them.
// Common to every backend.
class Platform final : private InputSink, private KeySource {
 public:
  explicit Platform(Backend& backend);
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;
  ~Platform();

  void setObserver(PlatformObserver* observer) { observer_ = observer; }

  // Graphics screen. Drawing before a successful InitGraph ends the run.
  void InitGraph();
  void CloseGraph();
  // With keep set, CloseGraph leaves the screen open on the text screen,
  // which then shows the console's lines as the PC's screen did.
  void keepTextScreen(bool keep) { keepTextScreen_ = keep; }
  // Shows the text screen until the player dismisses it; returns at once
  // when there is none. Throws ScreenLost if the screen goes meanwhile.
  void holdTextScreen();
  void ClearViewPort();
  void SetColor(int color);
  void SetFillStyle(int pattern, int color);
  void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void Bar3D(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t depth, bool top);
  void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  void Ellipse(int16_t x, int16_t y, int16_t start_deg, int16_t end_deg, int16_t rx, int16_t ry);
  void FillEllipse(int16_t x, int16_t y, int16_t rx, int16_t ry);
  void OutTextXY(int16_t x, int16_t y, std::string_view cp866);

  // Keyboard and the text console.
  bool keyWaiting();
  uint8_t readKey() override;
  void setTextCursor(int column, int row);
  LineText readLine(int max);

  // Speaker, clock, random source.
  void tone(int freq_hz);
  void toneOff();
  void delayMs(int ms);
  void seedRandomFromClock();
  int randomBelow(int n);

  // Tells the backend which screen follows; nothing is drawn or read.
  void announceScreen(ScreenKind kind) { backend_.showingScreen(kind); }

  // A line on the text console (code page 866), ended by CR LF.
  void writeConsoleLine(std::string_view cp866);
  // A message of our own for the player on standard error (UTF-8), after
  // the game's name.
  void reportError(std::string_view utf8) { backend_.reportError(utf8); }
  // Why a console line did not reach standard output; empty while all did.
  std::string consoleFailure() const { return backend_.consoleFailure(); }

  // For tests and tools.
  const FrameBuffer& frameBuffer() const { return fb_; }
  bool graphicsOpen() const { return graphicsOpen_; }
  std::size_t queuedKeys() const { return keys_.size(); }
  int64_t nowMs() { return backend_.nowMs(); }
  void seedRandom(uint64_t seed) { random_.seed(seed); }

 private:
  void keyPressed(PcKey key) override;
  QueueCounts queueCounts() const override { return {keys_.taken(), keys_.read(), looking_}; }
  void breakPressed() override;
  void stopRequested() override;
  void screenLost(std::string_view reason) override;
  // Ends the run if the screen has been lost.
  void requireScreen();

  void requireGraphics();
  // Empties the queue, writes "^C" and ends the run.
  [[noreturn]] void handleBreak();

  Backend& backend_;
  PlatformObserver* observer_ = nullptr;
  FrameBuffer fb_;
  TextConsole console_{backend_, fb_};
  KeyQueue keys_;
  bool looking_ = false;  // the game's last use of the keys was a look for one, not a delay
  Pcg32 random_;
  bool graphicsOpen_ = false;
  bool keepTextScreen_ = false;
  bool textScreenOpen_ = false;
  bool breakPending_ = false;
  bool stopRequested_ = false;  // the break came from a signal: it acts in a delay too
  bool screenLost_ = false;
  std::string screenLostReason_;
  bool lastPollEmpty_ = false;
  int64_t lastPollMs_ = 0;
  uint64_t lastPollGeneration_ = 0;
  std::string graphicsError_;
};

}  // namespace quorvalent
