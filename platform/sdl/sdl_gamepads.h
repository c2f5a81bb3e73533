#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/base/gamepad.h"
#include "platform/base/key_gate.h"
#include "platform/sdl/pad_watcher.h"

namespace quorvalent {

// Game controllers through SDL, hot-plugged: their presses go through the
// pads' one table (platform/base/gamepad.h) and the key gate. SDL reads the
// pads only when this asks it to, so the waits sleep while the pads rest.
class SdlGamepads {
 public:
  // After the video: starts SDL's game controllers; false without them.
  bool open();
  void close();

  // SDL reads the pads now; what they did arrives as events.
  void read();
  // A pad's event, or the watcher's; false for any other.
  bool handle(const SDL_Event& event, int64_t now_ms, KeyGate& gate, InputSink& sink);
  // Repeats due by now_ms, and a read of the pads when one is due.
  void service(int64_t now_ms, KeyGate& gate, InputSink& sink);
  // Milliseconds until service() has something to do; -1 for never.
  int msUntilDue(int64_t now_ms) const;
  void setScreen(ScreenKind kind) { pads_.setScreen(kind); }

 private:
  struct Open {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    int slot = -1;
  };
  Open* find(SDL_JoystickID id);
  void added(int device_index);
  void removed(SDL_JoystickID id, KeyGate& gate, InputSink& sink);
  void changed(const Open& pad, int64_t now_ms, KeyGate& gate, InputSink& sink);
  void watchOpenPads();

  bool open_ = false;
  Uint32 wakeEvent_ = 0;
  std::array<Open, Gamepads::kSlots> pads_open_{};
  Gamepads pads_;
  std::unique_ptr<PadWatcher> watcher_;
  int64_t readAt_ms_ = -1;  // a read of the pads is due then
  int64_t lookAt_ms_ = 0;   // without a watcher: the next look for a new pad
  int readsAfterPlug_ = 0;
  int64_t plugged_ms_ = 0;
};

}  // namespace quorvalent
