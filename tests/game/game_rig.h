#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "game/court.h"
#include "game/tennis.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "tests/support/menu_state.h"

namespace quorvalent::testing {

// The numbers of the state as a frame holds its picture.
struct Snapshot {
  int64_t t_ms;
  int16_t ballX, ballY, racket1X, racket2X, racket1Y, racket2Y;
  int16_t ballDX, ballDY, racket1DX, racket2DX, score2, score1;
  uint8_t command;
};

// One game on the headless backend, set up as the menu leaves things, with a
// look at the state and the screen during each frame's half-second hold.
// The hold comes right after the frame's key poll, before anything moves.
class GameRig final : public PlatformObserver {
 public:
  explicit GameRig(uint64_t seed = 1) : backend(seed), platform(backend), tennis(platform) {
    platform.seedRandom(seed);
    platform.setObserver(this);
    platform.InitGraph();
    test_support::startFirstGame(tennis, '1');
  }

  // What the menu does before it calls a game.
  void fromMenu(uint8_t command) { test_support::leaveMenu(tennis, command); }

  void key(int64_t at_ms, uint8_t ascii) { backend.scheduleKey(at_ms, characterKey(ascii)); }

  // Runs arrange on the state while frame n (from 1) of the next game holds
  // its picture, after any arranged before it.
  void atHold(int frame, std::function<void(GameState&)> arrange) {
    arrangements_[holdsSoFar() + frame].push_back(std::move(arrange));
  }
  // Presses Escape as soon as a held frame shows the state asked for.
  void escapeWhen(std::function<bool(const Snapshot&)> condition) {
    escapeWhen_ = std::move(condition);
  }
  // Called during every hold, after the arrangement of that frame.
  std::function<void(const Snapshot&, const FrameBuffer&)> duringHold;
  // Called during every other wait (beeps, tones, the training pause).
  std::function<void(int ms, const FrameBuffer&)> duringOtherDelay;

  std::vector<Snapshot> holds;
  struct Delay {
    int64_t t_ms;
    int ms;
  };
  std::vector<Delay> delays;
  std::vector<int> draws;  // every random value, in order

  // Holds of the game run last, from its first frame.
  const Snapshot& hold(int frame) const { return holds.at(gameStart_ + frame - 1); }
  int framesOfLastGame() const { return static_cast<int>(holds.size()) - gameStart_; }

  void play(void (Tennis::*game)()) {
    gameStart_ = holdsSoFar();
    (tennis.*game)();
  }

  // Tones of a frequency, as recorded.
  std::vector<HeadlessBackend::ToneSpan> tonesOf(int freq_hz) const {
    std::vector<HeadlessBackend::ToneSpan> out;
    for (const auto& span : backend.tones()) {
      if (span.freq_hz == freq_hz) out.push_back(span);
    }
    return out;
  }

  void onDelay(int64_t t_ms, int ms) override {
    delays.push_back({t_ms, ms});
    if (ms != kFrameHold_ms) {
      if (duringOtherDelay) duringOtherDelay(ms, platform.frameBuffer());
      return;
    }
    holds.push_back(snapshot(t_ms));
    const int n = holdsSoFar();
    if (auto it = arrangements_.find(n); it != arrangements_.end()) {
      for (const auto& arrange : it->second) arrange(tennis.state);
    }
    if (duringHold) duringHold(snapshot(t_ms), platform.frameBuffer());
    if (escapeWhen_ && escapeWhen_(holds.back())) {
      escapeWhen_ = nullptr;
      backend.scheduleKey(t_ms, characterKey(kEscapeKey));
    }
    // A game that would never end fails the test instead of hanging it.
    if (n - gameStart_ > kMaxFrames) {
      ADD_FAILURE() << "the game ran past " << kMaxFrames << " frames";
      tennis.state.command = kEscapeKey;
    }
  }
  void onRandom(int64_t, int, int value) override { draws.push_back(value); }

  HeadlessBackend backend;
  Platform platform;
  Tennis tennis;

 private:
  static constexpr int kMaxFrames = 5000;

  int holdsSoFar() const { return static_cast<int>(holds.size()); }
  Snapshot snapshot(int64_t t_ms) const {
    const GameState& s = tennis.state;
    return {t_ms,     s.ballX,  s.ballY,     s.racket1X,  s.racket2X, s.racket1Y, s.racket2Y,
            s.ballDX, s.ballDY, s.racket1DX, s.racket2DX, s.score2,   s.score1,   s.command};
  }

  std::map<int, std::vector<std::function<void(GameState&)>>> arrangements_;
  std::function<bool(const Snapshot&)> escapeWhen_;
  int gameStart_ = 0;
};

// The first seed whose first two-way draw is the one asked for.
inline uint64_t SeedForFirstDraw(uint32_t bound, uint32_t wanted) {
  for (uint64_t seed = 1;; ++seed) {
    Pcg32 random;
    random.seed(seed);
    if (random.below(bound) == wanted) return seed;
  }
}

}  // namespace quorvalent::testing
