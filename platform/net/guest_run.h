#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/base/backend.h"
#include "platform/base/outside_keys.h"
#include "platform/net/guest_client.h"

namespace quorvalent::net {

// What wakes a guest's window when the host's messages come: the backend's
// own waker, taken as it takes outside keys (of which there are none).
class GuestWake final : public OutsideKeys {
 public:
  void setWaker(std::function<void()> wake) override;
  void deliver(KeyGate&, InputSink&) override {}
  // Safe from any thread.
  void wake();

 private:
  std::mutex mutex_;
  std::function<void()> wake_;
};

// The desktop as a guest: the host's screen in the backend's window, its
// tones on the backend's speaker, the player's keys sent to the host (all
// but Ctrl+Q, which leaves, as the window's close does). Ends when the
// host's line closes: the host's closing lines on the console, status 0;
// a line lost before them, its reason, status 1; left by the player, 0.
int runGuest(Backend& backend, GuestClient& client);

}  // namespace quorvalent::net
