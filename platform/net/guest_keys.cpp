#include "platform/net/guest_keys.h"

namespace quorvalent::net {

void GuestKeys::add(std::span<const GuestPress> presses) {
  if (presses.empty()) return;
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    for (const GuestPress& press : presses) {
      if (waiting_.size() < kMostWaiting) waiting_.push_back(press);
    }
    wake = wake_;
  }
  if (wake) wake();
}

void GuestKeys::setWaker(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void GuestKeys::deliver(KeyGate& gate, InputSink& sink) {
  {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return;
    taken_.swap(waiting_);
  }
  for (const GuestPress& press : taken_) gate.press(press.key, press.repeat, sink);
  taken_.clear();
}

}  // namespace quorvalent::net
