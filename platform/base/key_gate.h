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

// A held touch control or pad direction repeats first after 250 ms (a PC
// keyboard's shortest typematic delay), then at most 30 times a second.
inline constexpr int64_t kRepeatDelay_ms = 250;
inline constexpr int64_t kRepeatEvery_ms = 33;

// A touch control or a pad's direction held down. Its repeats go in only
// while the game looks for a key and has read its last one: never more than
// one key of its own in the queue, and none put in during a frame's delay.
// So the stop key sent when it is let go always finds room and is the next
// key the game reads: the racket stops within one frame. (A keyboard's held
// key fills the queue, as on the PC, and stays so.)
class HeldKey {
 public:
  // Its last key is still in the queue, unread.
  bool waiting(const InputSink& sink) const {
    return mark_ != 0 && sink.queueCounts().read < mark_;
  }
  void letGo() { mark_ = 0; }

 private:
  friend class KeyGate;
  uint64_t mark_ = 0;  // the queue's count of keys taken in once it went in; 0 for none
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
  // A press of a held control: a repeat while its last key waits unread, or
  // while the game holds a delay, gives nothing (kHeld).
  GateVerdict press(const KeyPress& event, HeldKey& hold, InputSink& sink);
  GateVerdict press(PcKey key, bool repeat, HeldKey& hold, InputSink& sink) {
    return press({{KeyAction::kKey, key}, repeat}, hold, sink);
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

// One held control's key and its repeats. A repeat the game has no room for
// yet waits for the game's next look for a key, and no timer runs for it
// meanwhile.
class HeldControl {
 public:
  GateVerdict press(PcKey key, int64_t now_ms, KeyGate& gate, InputSink& sink);
  void letGo();
  // Sends the repeat due by now_ms, or the one that waits for the game.
  void repeat(int64_t now_ms, KeyGate& gate, InputSink& sink);
  // When the next repeat is due; -1 while none is held or one waits for the game.
  int64_t nextRepeatMs() const { return held_ && !blocked_ ? next_ms_ : -1; }
  bool held() const { return held_; }

 private:
  PcKey key_{};
  bool held_ = false;
  bool blocked_ = false;
  int64_t next_ms_ = 0;
  HeldKey hold_;
};

}  // namespace quorvalent
