#pragma once

#include <functional>

#include "platform/base/backend.h"
#include "platform/base/key_gate.h"

namespace quorvalent {

// Key presses that come from outside the machine's own devices (a guest
// playing from another place), gathered on another thread and handed to the
// game by the backend's waits through its key gate, as a second person at
// the same keyboard would press them.
class OutsideKeys {
 public:
  // The backend's own way to end its wait early; called from any thread
  // once presses have come. Set by the backend that takes the keys.
  virtual void setWaker(std::function<void()> wake) = 0;
  // On the game's thread, in a wait: the presses that came since the last
  // call, through gate into sink.
  virtual void deliver(KeyGate& gate, InputSink& sink) = 0;

 protected:
  ~OutsideKeys() = default;
};

}  // namespace quorvalent
