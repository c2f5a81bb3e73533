#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/paced_backend.h"
#include "platform/net/hosting.h"
#include "platform/sdl/sdl_backend.h"

namespace quorvalent {

// What the desktop's programs, the game and the recorder, play on: the SDL
// window, the host's backend over it while a guest is hosted, and the pace
// over both. The one place that puts them together.
class DesktopBackend {
 public:
  DesktopBackend();
  DesktopBackend(const DesktopBackend&) = delete;
  DesktopBackend& operator=(const DesktopBackend&) = delete;

  // The window itself, to be set up before the run.
  SdlBackend& window() { return *window_; }
  // Hosts a guest over the window: the guest's keys go through the window's
  // gate, and where to join and watch is said as the window's messages;
  // false with the reason.
  bool host(const net::HostSettings& settings, std::string& error);
  // What the game runs on: speed times the pace, over the host's backend
  // when there is one. Made on the first call.
  PacedBackend& paced(int speed);

 private:
  // In this order, so that each ends before what it stands on.
  std::unique_ptr<SdlBackend> window_;
  net::Hosting hosting_;
  bool hostingStarted_ = false;
  std::optional<PacedBackend> paced_;
};

}  // namespace quorvalent
