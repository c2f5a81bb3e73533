/*
 * Decides which guest keys go on and how fast, and who gets a seat. GuestHands remembers what is
 * down, so that up and leave can send the matching letting go; ordinary presses pass the key check
 * and the rate, and refused ones are counted. Seats turns an offered token into a numbered
 * admission, and that number is what leave expects back. Nothing here locks, so calls on one
 * object must not overlap.
 */
#include "platform/net/guest_rules.h"

#include <algorithm>

#include "platform/net/token.h"

namespace quorvalent::net {

bool guestMayPress(PcKey key) {
  if (key.ascii == 0) return key.scan != 0;
  return key.ascii != kCtrlQKey;
}

bool RateCap::take(int64_t now_ms) {
  constexpr int64_t kWhole = 1000;
  if (last_ms_ < 0) {
    // The first call fills the bucket, since the constructor stores the burst unscaled.
    tokens_ = burst_ * kWhole;
  } else if (now_ms > last_ms_) {
    // Milliseconds times presses per second gives thousandths directly: at 40 a second, 25 ms earn
    // 1000, one press. The burst caps what a long pause can save up.
    tokens_ = std::min(burst_ * kWhole, tokens_ + (now_ms - last_ms_) * perSecond_);
  }
  // A clock reading that goes back must not let the same time be earned twice.
  last_ms_ = std::max(last_ms_, now_ms);
  if (tokens_ < kWhole) return false;
  tokens_ -= kWhole;
  return true;
}

void GuestHands::press(PcKey key, bool repeat, int64_t now_ms, std::vector<GuestPress>& presses) {
  if (!guestMayPress(key) || !rate_.take(now_ms)) {
    ++refused_;
    return;
  }
  presses.push_back({key, repeat});
}

void GuestHands::down(const KeyDown& down, int64_t now_ms, std::vector<GuestPress>& presses) {
  const auto held =
      std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.key == down.key; });
  if (held != held_.end()) {
    // A held control goes down once; its repeats are the host's.
    if (held->repeatsHere) return;
  } else if (held_.size() < kMostHeld && guestMayPress(down.key)) {
    std::optional<PcKey> release = down.release;
    // The press still counts when its release is a key guests may not send; just the release is
    // dropped.
    if (release && !guestMayPress(*release)) release.reset();
    held_.push_back({down.key, release, down.held});
    if (down.held) {
      if (rate_.take(now_ms)) {
        presses.push_back({down.key, false, GuestPress::Hold::kTake});
      } else {
        // Refused: nothing of it is held.
        ++refused_;
        held_.pop_back();
      }
      return;
    }
  }
  // Reached by plain keys, their repeats, and keys beyond the kMostHeld limit, which go out as
  // single presses with nothing remembered for up.
  press(down.key, down.repeat, now_ms, presses);
}

void GuestHands::up(const KeyUp& up, int64_t now_ms, std::vector<GuestPress>& presses) {
  const auto held =
      std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.key == up.key; });
  if (held == held_.end()) return;
  const Held was = *held;
  held_.erase(held);
  // Past the rate: a held control must stop.
  if (was.repeatsHere) presses.push_back({was.key, false, GuestPress::Hold::kLetGo});
  if (was.release) press(*was.release, false, now_ms, presses);
}

void GuestHands::leave(std::vector<GuestPress>& presses) {
  // Past the rate too: a racket must not run on after its player has gone.
  for (const Held& held : held_) {
    if (held.repeatsHere) presses.push_back({held.key, false, GuestPress::Hold::kLetGo});
    if (held.release) presses.push_back({*held.release, false});
  }
  held_.clear();
}

Seats::Seats(const Token& seat, std::optional<Token> watch, int most_watchers)
    : seat_(seat), watch_(watch), mostWatchers_(most_watchers) {}

std::optional<Seats::Admitted> Seats::admit(const Token& offered, const Token& fresh_reconnect) {
  // Every token is compared, whichever matches, so that the time taken
  // tells nothing.
  const bool isSeat = sameToken(offered, seat_);
  const bool isReconnect = reconnect_.has_value() && sameToken(offered, *reconnect_);
  const bool isWatch = watch_.has_value() && sameToken(offered, *watch_);
  if ((isSeat && !seatSpent_) || isReconnect) {
    // replaces takes the old player_ before it is overwritten. If player 1 reconnects as 2, a late
    // leave(1) no longer matches player_, so 2 keeps the seat.
    Admitted admitted{Role::kPlayer, fresh_reconnect, nextId_++, player_};
    seatSpent_ = true;
    reconnect_ = fresh_reconnect;
    player_ = admitted.id;
    return admitted;
  }
  if (isWatch && watchers_ < mostWatchers_) {
    ++watchers_;
    watcherIds_.push_back(nextId_);
    return Admitted{Role::kWatcher, {}, nextId_++, 0};
  }
  return std::nullopt;
}

void Seats::leave(uint64_t id) {
  if (id == 0) return;
  if (id == player_) {
    player_ = 0;
    return;
  }
  const auto watcher = std::find(watcherIds_.begin(), watcherIds_.end(), id);
  if (watcher != watcherIds_.end()) {
    watcherIds_.erase(watcher);
    --watchers_;
  }
}

}  // namespace quorvalent::net
