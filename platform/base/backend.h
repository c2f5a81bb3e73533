#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/pc_key.h"

namespace quorvalent {

class FrameBuffer;

// The game's name: the window's title, and what the player's messages start with.
inline constexpr char kGameName[] = "Quorvalent Tennis";

// The screen the program is showing, for a backend that offers controls of its
// own for it (the page's touch controls, a gamepad's menu buttons). Nothing the
// game draws or reads depends on it.
enum class ScreenKind : uint8_t {
  kTitle,      // the logo and the welcome screen: any key goes on
  kNameEntry,  // a name is typed
  kMenu,
  kWallGame,
  kTwoPlayerGame,
  kTrainingGame,
};

// How far the game's key queue has got: keys taken in and keys read so
// far, so that the n-th key taken in has been read once read reaches n;
// and whether the game is looking for a key now (polling or reading one)
// rather than holding a frame's delay.
struct QueueCounts {
  uint64_t taken = 0;
  uint64_t read = 0;
  bool looking = true;
};

// Where a backend delivers what the player does.
class InputSink {
 public:
  virtual void keyPressed(PcKey key) = 0;  // dropped when the queue is full
  // A sink without a queue counts nothing: every key looks read at once.
  virtual QueueCounts queueCounts() const { return {}; }
  virtual void breakPressed() = 0;  // Ctrl+Break, SIGINT, SIGTERM, window closed
  // Follows breakPressed() when the system asked the game to stop (a
  // signal): no wait goes on, a delay's neither.
  virtual void stopRequested() {}
  // The screen is gone for good (its display's connection lost), for the
  // reason given; nothing more will come.
  virtual void screenLost(std::string_view /*reason*/) {}

 protected:
  ~InputSink() = default;
};

// What a backend does: pixels out, keys and time in, sound out. Everything
// the game sees is built on top of this in common code.
class Backend {
 public:
  virtual ~Backend() = default;

  // Opens the 640x480 screen; on failure returns false with the reason.
  virtual bool openScreen(std::string& error) = 0;
  virtual void closeScreen() = 0;

  // Monotonic milliseconds.
  virtual int64_t nowMs() = 0;
  // Shows the framebuffer if it changed and delivers pending input; never blocks.
  virtual void poll(const FrameBuffer& fb, InputSink& sink) = 0;
  // The caller is spinning on empty polls: like poll, but may block until
  // the next event of any kind (a key, the window, a signal), which need not
  // bring input. Headless: time moves on to the next scripted key.
  virtual void idle(const FrameBuffer& fb, InputSink& sink) = 0;
  // Blocks until some input has been delivered.
  virtual void waitForInput(const FrameBuffer& fb, InputSink& sink) = 0;
  // Blocks until nowMs() >= deadline_ms, showing the screen and taking input.
  virtual void waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink) = 0;
  // The run is over: shows fb until the player dismisses it with a key, a
  // click or the window's close. Without a player there, returns at once.
  virtual void holdScreen(const FrameBuffer& /*fb*/) {}

  // The program has moved on to another screen.
  virtual void showingScreen(ScreenKind /*kind*/) {}

  // Starts a continuous square wave; 0 stops it.
  virtual void setTone(int freq_hz) = 0;
  // A seed taken from the time of day.
  virtual uint64_t clockSeed() = 0;

  virtual void writeConsole(std::string_view utf8) = 0;  // standard output
  virtual void writeError(std::string_view utf8) = 0;    // standard error
  // Why a write to standard output failed (a closed pipe, a full disk);
  // empty while every write has reached it.
  virtual std::string consoleFailure() const { return {}; }

  // A message of our own for the player, as one line on standard error
  // after the game's name; every such message goes this way.
  void reportError(std::string_view message) {
    std::string line = kGameName;
    line += ": ";
    line += message;
    line += '\n';
    writeError(line);
  }
};

}  // namespace quorvalent
