/*
 * Joins the window, the hosting and the pace into one backend; host() has to come before the first
 * paced(), which settles what the game runs on.
 */
#include "app/desktop_backend.h"

namespace quorvalent {

DesktopBackend::DesktopBackend() : window_(makeSdlBackend()) {}

bool DesktopBackend::host(const net::HostSettings& settings, std::string& error) {
  if (!hosting_.start(settings, *window_, error)) return false;
  hostingStarted_ = true;
  window_->takeOutsideKeys(&hosting_.keys());
  window_->reportError(hosting_.invitation());
  window_->reportError(hosting_.watchInvitation());
  return true;
}

PacedBackend& DesktopBackend::paced(int speed) {
  // A later call's speed is ignored.
  if (!paced_) {
    Backend& game = hostingStarted_ ? hosting_.backend() : static_cast<Backend&>(*window_);
    paced_.emplace(game, speed);
  }
  return *paced_;
}

}  // namespace quorvalent
