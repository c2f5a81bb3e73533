#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/base/pc_key.h"
#include "platform/net/protocol.h"

namespace quorvalent::net {

// The keys a guest has: every key byte of the game's keyboard, for the
// rackets, the hits, Escape, the menu's choices and the name's letters;
// not Ctrl+Q, which ends the host's run (a guest leaves by closing the
// page). Pause, Break and the window's keys are not key bytes at all, so a
// guest cannot name them.
bool guestMayPress(PcKey key);

// At most `burst` at once and `per_second` on average.
class RateCap {
 public:
  RateCap(int per_second, int burst) : perSecond_(per_second), burst_(burst), tokens_(burst) {}
  // One more at now_ms: false when it is over the cap.
  bool take(int64_t now_ms);

 private:
  int64_t perSecond_;
  int64_t burst_;
  int64_t tokens_;  // in thousandths
  int64_t last_ms_ = -1;
};

// A key as the game gets it from a guest: a press (a repeat of a key held
// down, as a keyboard's), or a held control taken or let go, whose repeats
// the game's side makes.
struct GuestPress {
  enum class Hold : uint8_t { kNone, kTake, kLetGo };
  PcKey key;
  bool repeat = false;
  Hold hold = Hold::kNone;
  friend bool operator==(const GuestPress&, const GuestPress&) = default;
};

// What one guest's key messages become: presses of the keys a guest has,
// within its key rate; what a control held sends when let go is sent when
// the guest lets go, or leaves, and a held control is let go then too.
class GuestHands {
 public:
  static constexpr int kKeysPerSecond = 40;
  static constexpr int kKeyBurst = 20;
  static constexpr std::size_t kMostHeld = 8;

  void down(const KeyDown& down, int64_t now_ms, std::vector<GuestPress>& presses);
  void up(const KeyUp& up, int64_t now_ms, std::vector<GuestPress>& presses);
  // The guest has gone: what it held is let go.
  void leave(std::vector<GuestPress>& presses);
  // Presses refused: keys a guest does not have, or over the rate.
  uint64_t refused() const { return refused_; }

 private:
  struct Held {
    PcKey key;
    std::optional<PcKey> release;
    bool repeatsHere = false;  // a held control: the host repeats it
  };
  void press(PcKey key, bool repeat, int64_t now_ms, std::vector<GuestPress>& presses);

  RateCap rate_{kKeysPerSecond, kKeyBurst};
  std::vector<Held> held_;
  uint64_t refused_ = 0;
};

// Who a hello's token seats. The link's seat token seats one player, once;
// the player is given a reconnect token for coming back, a new one each
// time it is used. The watch token, if there is one, seats up to a number
// of watchers.
class Seats {
 public:
  struct Admitted {
    Role role;
    Token reconnect{};
    uint64_t id = 0;
    uint64_t replaces = 0;  // the player's earlier connection, to end; 0 for none
  };

  Seats(const Token& seat, std::optional<Token> watch, int most_watchers);
  // The reconnect token comes from the caller's random source.
  std::optional<Admitted> admit(const Token& offered, const Token& fresh_reconnect);
  void leave(uint64_t id);

  bool playerPresent() const { return player_ != 0; }
  int watchers() const { return watchers_; }

 private:
  Token seat_;
  bool seatSpent_ = false;
  std::optional<Token> reconnect_;
  std::optional<Token> watch_;
  int mostWatchers_;
  int watchers_ = 0;
  std::vector<uint64_t> watcherIds_;
  uint64_t player_ = 0;
  uint64_t nextId_ = 1;
};

}  // namespace quorvalent::net
