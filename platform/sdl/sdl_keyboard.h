#pragma once

#include <SDL.h>

#include "platform/base/key_gate.h"

namespace quorvalent {

// SDL's key and text events as the PC's keyboard gave them, through the gate.
class SdlKeyboard {
 public:
  explicit SdlKeyboard(KeyGate& gate) : gate_(gate) {}

  // kFullscreen and kScreenshot ask something of the window.
  GateVerdict keyDown(const SDL_KeyboardEvent& key, InputSink& sink);
  void keyUp(const SDL_KeyboardEvent& key);
  void textInput(const char* utf8, InputSink& sink);
  void reset();  // a new window: nothing suppressed

 private:
  void suppressTextOf(SDL_Scancode scancode);

  KeyGate& gate_;
  // The text a key down would also type, when the key already gave its code.
  bool suppressText_ = false;
  SDL_Scancode suppressScancode_ = SDL_SCANCODE_UNKNOWN;
};

}  // namespace quorvalent
