#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/net/guest_keys.h"
#include "platform/net/host_backend.h"
#include "platform/net/host_server.h"
#include "platform/net/host_share.h"

namespace quorvalent::net {

// What --host adds to a run: the picture and sound shared, the guests' keys
// and the server. The game runs on backend(); the real backend takes keys().
// Declared after the real backend, so that it ends first.
class Hosting {
 public:
  // Starts the server; false with the reason.
  bool start(const HostSettings& settings, Backend& real, std::string& error) {
    host_ = startHost(settings, share_, keys_, error);
    if (!host_) return false;
    backend_.emplace(real, share_);
    return true;
  }
  Backend& backend() { return *backend_; }
  OutsideKeys& keys() { return keys_; }
  const GuestHost& host() const { return *host_; }
  // The lines that tell the player where a friend joins and others watch.
  std::string invitation() const {
    std::string line = "a friend joins at " + host_->joinLink();
    line += host_->loopbackOnly()
                ? " (the link works on this machine only)"
                : " (the link is the key to the seat: send it to that friend only)";
    return line;
  }
  std::string watchInvitation() const { return "others watch at " + host_->watchLink(); }

 private:
  HostShare share_;
  GuestKeys keys_;
  std::unique_ptr<GuestHost> host_;
  std::optional<HostBackend> backend_;
};

}  // namespace quorvalent::net
