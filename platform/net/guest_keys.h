#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "platform/base/outside_keys.h"
#include "platform/net/guest_rules.h"

namespace quorvalent::net {

// The guests' presses on their way from the network's thread to the game's:
// at most kMostWaiting wait at once (the game's own queue holds 15 keys),
// and the backend's wait is woken when some come. A guest's held controls
// are held here, on the game's side, and repeat as the host's own do: each
// once the game has read the one before and looks for the next. A repeat
// due while the game waits goes in at its next look, which in a game is
// every frame.
class GuestKeys final : public OutsideKeys {
 public:
  static constexpr std::size_t kMostWaiting = 64;

  // The held controls' repeats keep to clock_ms (a steady one unless given).
  explicit GuestKeys(std::function<int64_t()> clock_ms = nullptr) : clock_(std::move(clock_ms)) {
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
  // The game's thread only, from here.
  std::function<int64_t()> clock_;
  std::vector<GuestPress> taken_;
  struct Hold {
    PcKey key{};
    HeldControl control;
  };
  std::array<Hold, GuestHands::kMostHeld> holds_{};
  int holding_ = 0;
};

}  // namespace quorvalent::net
