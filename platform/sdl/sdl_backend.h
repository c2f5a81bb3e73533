#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/key_hints.h"
#include "platform/base/outside_keys.h"
#include "platform/base/real_clock_backend.h"
#include "platform/sdl/present_path.h"
#include "platform/sdl/settings_file.h"
#include "platform/sdl/window_readback.h"

namespace quorvalent {

// The backend for players: a real window, keyboard and speaker through SDL2.
// What is made of it lives in sdl_backend.cpp, so SDL's own types stay out of
// this header.
class SdlBackend : public RealClockBackend {
 public:
  // What the desktop knows the window by: its class (X11's WM_CLASS,
  // Wayland's app id; SDL's own variables for them win) and its icon, size x
  // size pixels as 0xAARRGGBB. Taken when the screen opens.
  struct WindowIdentity {
    std::string windowClass;
    int iconSize = 0;
    std::vector<uint32_t> iconArgb;
  };
  virtual void setWindowIdentity(WindowIdentity identity) = 0;
  // The keys shown beside the picture, by screen; without them there is no
  // strip. Taken when the screen opens.
  virtual void setKeyHints(KeyHints hints) = 0;
  // The window's settings as the run begins, and the file the player's
  // changes in the window are written to (empty: nowhere).
  virtual void useSettings(const Settings& settings, std::string path) = 0;
  // Called when the player picks another pace in the window.
  virtual void onSpeedChosen(std::function<void(int)> listener) = 0;

  // What went to standard error before the window first opened: why the
  // game could not start, if it did not.
  virtual std::string errorsBeforeWindow() const = 0;
  // Presses from outside the machine (a guest), through the same gate as
  // the keyboard's; their coming wakes the waits. Null for none.
  virtual void takeOutsideKeys(OutsideKeys* keys) = 0;

  // For tests and the benchmark.
  virtual PresentCounts presentCounts() const = 0;
  // Blocking waits that ended at their time limit rather than with an event.
  virtual uint64_t timeouts() const = 0;
  // A sound device is there to play on.
  virtual bool audioOpen() const = 0;
  // The device is open now (it is closed while the speaker is quiet).
  virtual bool audioDeviceOpen() const = 0;
  // SDL's video driver and the present path in use, e.g. "x11 / window
  // surface" or "x11 / opengl".
  virtual std::string driverNames() const = 0;
  // What the window shows, read back.
  virtual WindowSnapshot snapshot() = 0;
};

std::unique_ptr<SdlBackend> makeSdlBackend(PresentPath path = PresentPath::kChoose);

}  // namespace quorvalent
