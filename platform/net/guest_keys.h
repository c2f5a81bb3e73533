#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "platform/base/outside_keys.h"
#include "platform/net/guest_rules.h"

namespace quorvalent::net {

// The guests' presses on their way from the network's thread to the game's:
// at most kMostWaiting wait at once (the game's own queue holds 15 keys),
// and the backend's wait is woken when some come.
class GuestKeys final : public OutsideKeys {
 public:
  static constexpr std::size_t kMostWaiting = 64;

  GuestKeys() {
    waiting_.reserve(kMostWaiting);
    taken_.reserve(kMostWaiting);
  }

  // The network's thread.
  void add(std::span<const GuestPress> presses);

  void setWaker(std::function<void()> wake) override;
  void deliver(KeyGate& gate, InputSink& sink) override;

 private:
  std::mutex mutex_;
  std::function<void()> wake_;
  std::vector<GuestPress> waiting_;
  std::vector<GuestPress> taken_;  // the game's thread only
};

}  // namespace quorvalent::net
