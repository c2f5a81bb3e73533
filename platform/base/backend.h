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

// What a backend does: pixels out, keys and time in, sound out. A backend
// supplies the virtuals below: one wait, the picture, the clock, the tone and
// the console. The game's waits are built on them here, once for every
// backend (backend.cpp): each shows the picture before it blocks, and holds
// while the game is paused.
class Backend {
 public:
  virtual ~Backend() = default;

  // Bounds for wait(): take only what is already there; no deadline at all.
  static constexpr int64_t kNoWait = INT64_MIN;
  static constexpr int64_t kNoDeadline = INT64_MAX;

  // Shows the framebuffer if it changed and delivers pending input; never blocks.
  void poll(const FrameBuffer& fb, InputSink& sink);
  // The caller is spinning on empty polls: like poll, but may block until
  // the next event of any kind (a key, the window, a signal), which need not
  // bring input. An event already waiting is that event. Headless: time
  // moves on to the next scripted key.
  void idle(const FrameBuffer& fb, InputSink& sink);
  // Blocks until some input has been delivered, or the screen is lost.
  void waitForInput(const FrameBuffer& fb, InputSink& sink);
  // Blocks until nowMs() >= deadline, showing the screen and taking input;
  // a signal's stop or the screen's loss ends it early.
  void waitUntil(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink);

  // Opens the 640x480 screen; on failure returns false with the reason.
  virtual bool openScreen(std::string& error) = 0;
  virtual void closeScreen() = 0;
  // Shows fb, if it changed since it was last shown (or the window needs it
  // again). The waits call it before each wait() and as they end.
  virtual void present(const FrameBuffer& fb) = 0;
  // Blocks until the next event or until the deadline on nowMs()'s clock,
  // handing the input that comes to sink, through the backend's key gate.
  // Says whether anything came; false only once the deadline has passed
  // (at once if it had passed already: nothing is waited for then).
  virtual bool wait(int64_t deadline_ms, InputSink& sink) = 0;
  // Pause halted the game: the waits wait on until the next key ends it.
  // Never while there is no screen left to end it on.
  virtual bool paused() const { return false; }
  // A wait without a deadline came back with nothing, in the wait named
  // ("readKey", "a key poll loop"): a backend that knows nothing more will
  // come (a key script that has run out) ends the run here.
  virtual void inputEnded(std::string_view /*waiting_in*/) {}

  // Monotonic milliseconds.
  virtual int64_t nowMs() = 0;
  // The run is over: shows fb until the player dismisses it with a key, a
  // click or the window's close. Without a player there, returns at once.
  // A screen lost meanwhile is told to sink.
  virtual void holdScreen(const FrameBuffer& /*fb*/, InputSink& /*sink*/) {}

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

 private:
  // One wait(), with the picture shown before it and the pause held after
  // it; true when anything came. Each of the game's waits ends by showing
  // the picture once more, with what the window's events asked of it.
  bool step(int64_t deadline_ms, const FrameBuffer& fb, InputSink& sink);
};

}  // namespace quorvalent
