#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/base/backend.h"

namespace quorvalent {

// SDL's key and text events as the PC's keyboard gave them, the Pause halt,
// and the keys the window keeps for itself.
class SdlKeyboard {
 public:
  // What a key asks of the window rather than of the game.
  enum class WindowKey { kNone, kToggleFullscreen, kScreenshot };

  WindowKey keyDown(const SDL_KeyboardEvent& key, InputSink& sink);
  void keyUp(const SDL_KeyboardEvent& key);
  void textInput(const char* utf8, InputSink& sink);
  void deliverBreak(InputSink& sink);  // also ends a pause
  void reset();                        // a new window: no pause, nothing suppressed

  bool paused() const { return paused_; }
  // Keys and breaks handed to a sink so far.
  uint64_t delivered() const { return delivered_; }

 private:
  void deliver(InputSink& sink, PcKey key);
  void suppressTextOf(SDL_Scancode scancode);

  bool paused_ = false;
  // The text a key down would also type, when the key already gave its code.
  bool suppressText_ = false;
  SDL_Scancode suppressScancode_ = SDL_SCANCODE_UNKNOWN;
  uint64_t delivered_ = 0;
};

}  // namespace quorvalent
