#pragma once

#include <cstdint>

#include "platform/base/backend.h"
#include "platform/base/key_translation.h"

namespace quorvalent {

// One press of a key, a button or a touch control, as the key table
// translated it (a gamepad or a touch control names its PC key directly).
struct KeyPress {
  TranslatedKey key;
  bool repeat = false;    // the auto-repeat of a key held down
  bool modifier = false;  // a modifier or lock key alone: it does not end a pause
};

// What the backend does next with a press.
enum class GateVerdict : uint8_t {
  kHeld,        // nothing happened: a repeat or a modifier while paused
  kSpent,       // taken with nothing for the game: a pause began, a key without a code
  kWake,        // the game got a key or a break, or a pause ended
  kText,        // the character comes apart, as the layout's text: hand it to typed()
  kFullscreen,  // the window's: fullscreen on or off
  kScreenshot,  // the window's: save the screen
  kHints,       // the window's: show or hide the keys beside the picture
};

// What every input device goes through on its way to the game: Pause halts
// until the next key (which is swallowed, as on the PC), Break ends the
// pause and goes through, the window's own keys stay with the window, and
// everything that reaches the game is counted, so that a wait can tell
// whether any did.
class KeyGate {
 public:
  GateVerdict press(const KeyPress& event, InputSink& sink);
  // A key press with no table behind it: a gamepad's button, a touch control.
  GateVerdict press(PcKey key, bool repeat, InputSink& sink) {
    return press({{KeyAction::kKey, key}, repeat}, sink);
  }
  // A character of the layout's text (after press() said kText); none while paused.
  void typed(PcKey key, InputSink& sink);
  // Break from outside the keys: a signal, the window closed. Ends a pause
  // too, and no pause begins after it: the run ends at its next key read.
  void breakPressed(InputSink& sink);
  // A new screen: no pause.
  void reset() { paused_ = false; }

  bool paused() const { return paused_; }
  // Keys and breaks handed to a sink so far.
  uint64_t delivered() const { return delivered_; }

 private:
  void deliver(PcKey key, InputSink& sink);

  bool paused_ = false;
  bool broken_ = false;  // a break has gone through
  uint64_t delivered_ = 0;
};

}  // namespace quorvalent
