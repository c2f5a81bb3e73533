/*
 * Carries guests' presses from the thread that adds them to the game's thread, and turns taken
 * controls into repeating keys. add queues under the mutex and then wakes the waiting side;
 * deliver swaps the queue out, feeds it to the key gate in order and lets held controls repeat.
 * The lock covers just the queue and the waker, so the holds must stay with deliver's thread.
 */
#include "platform/net/guest_keys.h"

#include <algorithm>
#include <chrono>

namespace quorvalent::net {

void GuestKeys::add(std::span<const GuestPress> presses) {
  if (presses.empty()) return;
  // Copied under the lock but called after it, so a waker that leads straight back into deliver
  // cannot deadlock on mutex_.
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    for (const GuestPress& press : presses) {
      // A held control's letting go always finds room: it would run on.
      if (waiting_.size() < kMostWaiting || press.hold == GuestPress::Hold::kLetGo) {
        waiting_.push_back(press);
      }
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
    // A held control may have a repeat due even when nothing is waiting.
    if (waiting_.empty() && holding_ == 0) return;
    taken_.swap(waiting_);
  }
  const int64_t now_ms = clock_ ? clock_()
                                : std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count();
  for (const GuestPress& press : taken_) {
    const auto held = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& hold) {
      return hold.control.held() && hold.key == press.key;
    });
    switch (press.hold) {
      case GuestPress::Hold::kTake: {
        const auto free = held != holds_.end()
                              ? held
                              : std::find_if(holds_.begin(), holds_.end(),
                                             [](const Hold& hold) { return !hold.control.held(); });
        // With every slot taken the key still goes in once, but without repeats, and its later
        // letting go finds no hold to end.
        if (free == holds_.end()) {
          gate.press(press.key, false, sink);
          break;
        }
        if (!free->control.held()) ++holding_;
        free->key = press.key;
        free->control.press(press.key, now_ms, gate, sink);
        break;
      }
      case GuestPress::Hold::kLetGo:
        if (held != holds_.end()) {
          held->control.letGo();
          --holding_;
        }
        break;
      case GuestPress::Hold::kNone:
        gate.press(press.key, press.repeat, sink);
        break;
    }
  }
  taken_.clear();
  for (Hold& hold : holds_) hold.control.repeat(now_ms, gate, sink);
}

}  // namespace quorvalent::net
