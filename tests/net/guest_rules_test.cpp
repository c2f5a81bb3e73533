// The host's rules for a guest, on their own: which keys it has, its key
// rate, what it lets go of, who a token seats, and what --host accepts.
#include "platform/net/guest_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "platform/net/guest_client.h"
#include "platform/net/guest_keys.h"
#include "platform/net/guest_run.h"
#include "platform/net/host_server.h"
#include "platform/net/token.h"

namespace quorvalent::net {
namespace {

// The two refusals stand last: Ctrl+Q, and the key whose two codes are both zero. The rest pass, a
// byte above 0x7F among them, so the rule can't be a plain ASCII check.
TEST(GuestRulesTest, AGuestHasTheGamesKeysButNotCtrlQ) {
  const struct {
    PcKey key;
    bool allowed;
  } cases[] = {
      {characterKey('f'), true},
      {characterKey(kTabKey), true},
      {characterKey(kEscapeKey), true},
      {characterKey('1'), true},
      {characterKey(kEnterKey), true},
      {characterKey(0xE0), true},  // a CP866 letter of a name
      {specialKey(72), true},
      {characterKey(kCtrlQKey), false},
      {PcKey{0, 0}, false},
  };
  for (const auto& c : cases) {
    // The casts make a failure print both codes as numbers, not as characters.
    EXPECT_EQ(guestMayPress(c.key), c.allowed) << int(c.key.ascii) << "/" << int(c.key.scan);
  }
}

TEST(GuestRulesTest, TheKeyRateIsCapped) {
  // Ten keys a second, at most five saved up. All hundred calls below come at time 0, so nothing
  // refills between them and just the burst gets through.
  RateCap cap(10, 5);
  int taken = 0;
  for (int i = 0; i < 100; ++i) taken += cap.take(0) ? 1 : 0;
  EXPECT_EQ(taken, 5);  // the burst
  // After 50 ms half a key has come back, which is too little. The refused call must not lose that
  // half, or the call at 100 ms would fail.
  EXPECT_FALSE(cap.take(50));
  EXPECT_TRUE(cap.take(100));  // a tenth of a second later, one more
  EXPECT_FALSE(cap.take(100));
  taken = 0;
  // The cap was empty at 100 ms. By 1100 ms ten keys would have come back, but the burst holds it
  // at five. The calls then run for 9990 ms, worth 99.9 more, so about 104 are taken and the
  // margin of 2 covers the rounding.
  for (int t = 1100; t < 11100; t += 10) taken += cap.take(t) ? 1 : 0;
  EXPECT_NEAR(taken, 100 + 5, 2);  // ten seconds at ten a second, the burst refilled first
}

TEST(GuestRulesTest, HeldControlsAreLetGoOnTheirReleaseOrWhenTheGuestLeaves) {
  GuestHands hands;
  std::vector<GuestPress> presses;
  // The fields are the key, whether it is a repeat, and the key to send when it is let go. Without
  // the fourth field of the next test, repeats are passed on as they come.
  hands.down({characterKey('s'), false, characterKey('q')}, 0, presses);
  hands.down({characterKey('s'), true, characterKey('q')}, 10, presses);
  hands.down({characterKey('e'), false, std::nullopt}, 20, presses);
  // The press of '6' goes through, but its stop is a key the guest may not press, so the stop
  // alone is dropped and leaving sends nothing for it.
  hands.down({characterKey('6'), false, characterKey(kCtrlQKey)}, 25, presses);  // not its key
  hands.up({characterKey('s')}, 30, presses);
  hands.up({characterKey('s')}, 40, presses);  // let go twice: once counts
  hands.down({characterKey('f'), false, characterKey('q')}, 50, presses);
  // Just 'f' still owes a stop here: 's' has had its 'q', 'e' named none and that of '6' was
  // refused. That is the last 'q' in the list.
  hands.leave(presses);
  const std::vector<GuestPress> want = {
      {characterKey('s'), false}, {characterKey('s'), true},  {characterKey('e'), false},
      {characterKey('6'), false}, {characterKey('q'), false}, {characterKey('f'), false},
      {characterKey('q'), false},
  };
  EXPECT_EQ(presses, want);
  presses.clear();
  // Leaving has cleared what was held, so a second call must not send the stops again.
  hands.leave(presses);
  EXPECT_TRUE(presses.empty());
}

TEST(GuestRulesTest, AHeldControlIsTakenOnceAndLetGoOnItsUpOrWhenTheGuestLeaves) {
  using Hold = GuestPress::Hold;
  GuestHands hands;
  std::vector<GuestPress> presses;
  // The fourth field marks a held control: it gives one kTake, and its repeats and a second down
  // add nothing until its up.
  hands.down({characterKey('6'), false, characterKey('5'), true}, 0, presses);
  hands.down({characterKey('6'), true, characterKey('5'), true}, 10,
             presses);  // its repeats are ours
  hands.down({characterKey('6'), false, characterKey('5'), true}, 20, presses);  // down twice
  // The up gives two presses in this order: first the let-go that ends the hold, then the stop
  // '5'. The other way round, a repeat could still follow the stop.
  hands.up({characterKey('6')}, 30, presses);
  hands.down({characterKey('8'), false, std::nullopt, true}, 40, presses);
  hands.down({characterKey(kCtrlQKey), false, std::nullopt, true}, 50, presses);  // not its key
  // '8' has no stop, so leaving gives its let-go alone.
  hands.leave(presses);
  const std::vector<GuestPress> want = {
      {characterKey('6'), false, Hold::kTake},
      {characterKey('6'), false, Hold::kLetGo},
      {characterKey('5'), false},
      {characterKey('8'), false, Hold::kTake},
      {characterKey('8'), false, Hold::kLetGo},
  };
  EXPECT_EQ(presses, want);
  // Just the Ctrl+Q counts as refused. The repeat and the second down of '6' are dropped without
  // being counted.
  EXPECT_EQ(hands.refused(), 1u);
}

// The game's key queue as the host's game keeps it: 15 keys, counted in and
// read; looking while the game polls, not while it holds a frame's delay.
struct GameQueue final : InputSink {
  void keyPressed(PcKey key) override {
    // A key that finds the queue full is lost and not counted, so taken minus read stays equal to
    // the number of keys waiting.
    if (keys.size() == 15) return;
    keys.push_back(key);
    ++taken;
  }
  QueueCounts queueCounts() const override { return {taken, read, looking}; }
  void breakPressed() override {}
  // A look at an empty queue leaves the read count alone, which keeps the two counts in step with
  // the queue.
  std::optional<PcKey> readOne() {
    if (keys.empty()) return std::nullopt;
    const PcKey key = keys.front();
    keys.pop_front();
    ++read;
    return key;
  }
  std::deque<PcKey> keys;
  uint64_t taken = 0;
  uint64_t read = 0;
  bool looking = true;
};

TEST(GuestKeysTest, AHeldGuestControlMovesAtMostOneStepAfterItsRelease) {
  // A game at speed 1: each 500 ms frame looks for one key, then holds its
  // delay, woken every 20 ms meanwhile. The guest holds '6' (its stop '5')
  // from press_ms for held_ms, as the network hands it on.
  constexpr int64_t kFrame_ms = 500;
  // In the first case the press is seen at 140 ms and the release at 240 ms, both before the game
  // looks at 500 ms. Its one step therefore comes after the release, which is why one such step is
  // allowed. In the last, the frames from 500 to 5000 ms give the ten steps.
  const struct {
    int64_t press_ms;
    int64_t held_ms;
    int leastSteps;  // while held, one a frame after the first repeat
  } cases[] = {
      {130, 100, 1}, {130, 600, 1}, {0, 1000, 2}, {499, 1000, 2}, {370, 2000, 4}, {10, 5000, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "pressed at " << c.press_ms << " ms for " << c.held_ms);
    int64_t now_ms = 0;
    // The clock reads now_ms by reference, so the loops below move time for the key queue just by
    // setting it.
    GuestKeys keys([&now_ms] { return now_ms; });
    KeyGate gate;
    GameQueue game;
    GuestHands hands;
    std::vector<GuestPress> presses;
    bool pressed = false, released = false;
    int steps = 0, stepsAfter = 0, mostWaiting = 0;
    bool stopped = false;
    // Plays each event once, at the first wake at or after its time: a press at 499 ms is seen at
    // 500 ms. The list is cleared first because GuestHands appends to it.
    const auto network = [&] {
      presses.clear();
      if (!pressed && now_ms >= c.press_ms) {
        pressed = true;
        hands.down({characterKey('6'), false, characterKey('5'), true}, now_ms, presses);
      }
      if (pressed && !released && now_ms >= c.press_ms + c.held_ms) {
        released = true;
        hands.up({characterKey('6')}, now_ms, presses);
      }
      keys.add(presses);
    };
    const auto wait = [&] {
      network();
      keys.deliver(gate, game);
      // Measured straight after delivery and before the game reads, when the queue is at its
      // fullest.
      mostWaiting = std::max(mostWaiting, static_cast<int>(game.keys.size()));
    };
    // Twenty frames make ten seconds. The latest release is at 5010 ms, which leaves ample time
    // for the stop to be read.
    for (int64_t frame = 0; frame < 20; ++frame) {
      now_ms = frame * kFrame_ms;
      game.looking = true;
      // Delivery comes before the read, so a key due at the start of a frame can be read in that
      // same frame.
      wait();
      if (const auto key = game.readOne()) {
        if (*key == characterKey('6')) {
          ++steps;
          if (released) ++stepsAfter;
          EXPECT_FALSE(stopped) << "a step after the stop";
        }
        if (*key == characterKey('5')) stopped = true;
      }
      // From here to the next frame the game reads nothing, so whatever is delivered now stays in
      // the queue until then.
      game.looking = false;
      for (now_ms += 20; now_ms < (frame + 1) * kFrame_ms; now_ms += 20) wait();
    }
    EXPECT_TRUE(stopped);
    EXPECT_LE(stepsAfter, 1);
    EXPECT_GE(steps, c.leastSteps);
    EXPECT_LE(mostWaiting, 2);  // its one key, and the stop behind it
  }
}

TEST(GuestKeysTest, AHeldControlOfAGuestWhoLeavesIsLetGo) {
  // Also behind as many other presses as may wait at once.
  for (const std::size_t crowd : {std::size_t{0}, GuestKeys::kMostWaiting}) {
    SCOPED_TRACE(crowd);
    int64_t now_ms = 0;
    GuestKeys keys([&now_ms] { return now_ms; });
    KeyGate gate;
    GameQueue game;
    GuestHands hands;
    std::vector<GuestPress> presses;
    hands.down({characterKey('8'), false, std::nullopt, true}, now_ms, presses);
    keys.add(presses);
    keys.deliver(gate, game);
    // assign also throws out the press already handed over. leave then appends the let-go behind
    // the crowd, so in the second round it is one more than may wait and must still take effect.
    presses.assign(crowd, GuestPress{characterKey('e')});
    hands.leave(presses);
    keys.add(presses);
    uint64_t ups = 0;
    // Forty rounds of 50 ms, each emptying the game's queue, so a full queue can't hide a repeat
    // of '8'.
    for (; now_ms < 2000; now_ms += 50) {
      keys.deliver(gate, game);
      while (const auto key = game.readOne()) ups += *key == characterKey('8') ? 1 : 0;
    }
    EXPECT_EQ(ups, 1u);  // the press, and no repeat after the guest left
  }
}

TEST(GuestRunTest, TheWindowsHeldControlsSendTheirKeyAndStopAndNoRepeats) {
  // A pad's direction held a second and let go in the guest's window, as
  // its backend's pads do it, then the host's line closes.
  struct Line final : GuestClient {
    void take(std::vector<HostMessage>&) override {}
    void press(PcKey key) override { sent.push_back(key); }
    bool ended(std::string& reason) override {
      reason = "gone";
      return over;
    }
    std::vector<PcKey> sent;
    bool over = false;
  } line;
  struct Window final : Backend {
    explicit Window(Line& to) : line(to) {}
    bool openScreen(std::string&) override { return true; }
    void closeScreen() override {}
    int64_t nowMs() override { return now_ms; }
    void present(const FrameBuffer&) override {}
    // Every wait is 10 ms of the pad's time.
    bool wait(int64_t deadline_ms, InputSink& sink) override {
      // Time moves here and nowhere else, so the run depends on the number of waits and not on the
      // real clock.
      now_ms += 10;
      if (now_ms == 10) pad.press(characterKey('6'), now_ms, gate, sink);
      pad.repeat(now_ms, gate, sink);
      // The hold is ended before the stop is pressed, so no repeat can come after '5'.
      if (now_ms == 1000) {
        pad.letGo();
        gate.press(characterKey('5'), false, sink);
      }
      // The line stays open 500 ms past the release, long enough for a stray repeat to show up in
      // what was sent.
      if (now_ms == 1500) line.over = true;
      return deadline_ms == kNoWait || now_ms < deadline_ms;
    }
    void setTone(int) override {}
    uint64_t clockSeed() override { return 1; }
    void writeConsole(std::string_view) override {}
    void writeError(std::string_view) override {}
    Line& line;
    int64_t now_ms = 0;
    KeyGate gate;
    HeldControl pad;
  } window(line);
  EXPECT_EQ(runGuest(window, line), 1);  // the line closed with no closing lines
  const std::vector<PcKey> want = {characterKey('6'), characterKey('5')};
  // The pad was asked for repeats on every wait, yet the line may carry just the first press and
  // the stop.
  EXPECT_EQ(line.sent, want);
}

TEST(GuestRulesTest, SeatsFollowTheirTokens) {
  Token seat{}, watch{}, wrong{}, r1{}, r2{};
  seat[0] = 1;
  watch[0] = 2;
  wrong[0] = 3;
  r1[0] = 4;
  r2[0] = 5;
  // The last argument is how many watchers may sit at once.
  Seats seats(seat, watch, 2);
  EXPECT_FALSE(seats.admit(wrong, r1).has_value());
  // The second token is the guest's way back: r1 is stored as the seat token is spent, and r2
  // takes its place when r1 is used below.
  const auto player = seats.admit(seat, r1);
  ASSERT_TRUE(player.has_value());
  EXPECT_EQ(player->role, Role::kPlayer);
  EXPECT_EQ(player->replaces, 0u);
  EXPECT_FALSE(seats.admit(seat, r2).has_value());  // spent
  const auto back = seats.admit(r1, r2);
  ASSERT_TRUE(back.has_value());
  // The returning player gets a seat that names the old one, so the caller can tell which line to
  // end.
  EXPECT_EQ(back->replaces, player->id);
  EXPECT_FALSE(seats.admit(r1, r2).has_value());  // spent too
  // The watch token isn't spent by use. Two watchers get in with it, and the third is refused by
  // the cap alone.
  EXPECT_TRUE(seats.admit(watch, {}).has_value());
  const auto second = seats.admit(watch, {});
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->role, Role::kWatcher);
  EXPECT_FALSE(seats.admit(watch, {}).has_value());  // the cap
  // Leaving frees the place by its id, and the same token then works again.
  seats.leave(second->id);
  EXPECT_TRUE(seats.admit(watch, {}).has_value());
}

TEST(GuestRulesTest, TokensAreRandomAndReadBack) {
  Token a{}, b{};
  ASSERT_TRUE(randomToken(a));
  ASSERT_TRUE(randomToken(b));
  EXPECT_FALSE(sameToken(a, b));
  EXPECT_EQ(tokenText(a).size(), 32u);
  EXPECT_EQ(parseToken(tokenText(a)), a);
  // The text must be exactly 32 hex digits: these are too short, of the right length but ending in
  // 'g', or one digit too long.
  for (const char* bad :
       {"", "00", "0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef0"}) {
    EXPECT_FALSE(parseToken(bad).has_value()) << bad;
  }
}

TEST(GuestRulesTest, HostSettingsAreReadOrRefused) {
  // An IPv6 address needs its brackets, as its own colons would hide where the port begins, and it
  // is stored without them. Port 0 is accepted, and 65536 is one more than the port's 16 bits
  // hold.
  const struct {
    const char* text;
    bool ok;
    const char* address;
    uint16_t port;
  } cases[] = {
      {"7777", true, "", 7777},
      {"0", true, "", 0},
      {"127.0.0.1:0", true, "127.0.0.1", 0},
      {"192.0.2.7:7777", true, "192.0.2.7", 7777},
      {"[::1]:7777", true, "::1", 7777},
      {"::1:7777", false, "", 0},
      {"[::1]", false, "", 0},
      {":7777", false, "", 0},
      {"65536", false, "", 0},
      {"77a", false, "", 0},
      {"", false, "", 0},
      {"host:", false, "", 0},
  };
  for (const auto& c : cases) {
    HostSettings settings;
    std::string error;
    EXPECT_EQ(parseHostSettings(c.text, settings, error), c.ok) << c.text;
    // A refusal must say why. What it leaves in the settings isn't checked.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(settings.address, c.address) << c.text;
    EXPECT_EQ(settings.port, c.port) << c.text;
  }
}

TEST(GuestRulesTest, JoinLinksAreReadOrRefused) {
  // The second half is in upper case to show that a link's token is read in either case.
  const std::string token = "0123456789abcdef0123456789ABCDEF";
  // A link needs plain http, a port other than 0, and a join or watch token of full length. A room
  // may come before it but must be a full token too, so room=12 spoils a link that is otherwise
  // good.
  const struct {
    std::string link;
    bool ok;
    const char* address;
    uint16_t port;
    bool watch;
  } cases[] = {
      {"http://192.0.2.7:7777/#join=" + token, true, "192.0.2.7", 7777, false},
      {"http://[::1]:7777/#watch=" + token, true, "::1", 7777, true},
      {"http://tennis.example:80/?x#join=" + token, true, "tennis.example", 80, false},
      {"https://192.0.2.7:7777/#join=" + token, false, "", 0, false},
      {"http://192.0.2.7/#join=" + token, false, "", 0, false},
      {"http://192.0.2.7:0/#join=" + token, false, "", 0, false},
      {"http://192.0.2.7:7777/#join=" + token.substr(1), false, "", 0, false},
      {"http://192.0.2.7:7777/#play=" + token, false, "", 0, false},
      {"http://192.0.2.7:7777/", false, "", 0, false},
      {"http://192.0.2.7:7777/#room=" + token + "&join=" + token, true, "192.0.2.7", 7777, false},
      {"http://192.0.2.7:7777/#room=" + token + "&watch=" + token, true, "192.0.2.7", 7777, true},
      {"http://192.0.2.7:7777/#room=12&join=" + token, false, "", 0, false},
      {"", false, "", 0, false},
  };
  for (const auto& c : cases) {
    JoinLink join;
    std::string error;
    EXPECT_EQ(parseJoinLink(c.link, join, error), c.ok) << c.link;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.link;
      continue;
    }
    EXPECT_EQ(join.address, c.address);
    EXPECT_EQ(join.port, c.port);
    EXPECT_EQ(join.watch, c.watch);
    // A room becomes the path to ask for, in lower case. Without one the path is the root, and the
    // query of the "?x" link is dropped.
    EXPECT_EQ(join.target, c.link.find("#room=") == std::string::npos
                               ? std::string("/")
                               : "/room/0123456789abcdef0123456789abcdef");
    // Tokens are written in lower case, so the mixed-case text comes back changed though its bytes
    // are the same.
    EXPECT_EQ(tokenText(join.token), "0123456789abcdef0123456789abcdef");
  }
}

}  // namespace
}  // namespace quorvalent::net
