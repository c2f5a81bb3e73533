#include "tools/replay/shown_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/framebuffer.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "program/tennis_session.h"
#include "tests/support/test_files.h"
#include "tools/replay/replay.h"
#include "tools/replay/script.h"

namespace quorvalent::replay {
namespace {

using test_support::readFile;
using test_support::ScratchDir;

// A real backend on a clock of its own: every wait moves it to the
// deadline. It records what it was shown, and its player presses keys and
// Ctrl+Break in every wait, which must never reach the game.
class FakeScreen final : public Backend {
 public:
  bool openScreen(std::string&) override { return true; }
  void closeScreen() override { closed = true; }
  int64_t nowMs() override { return now_ms; }
  void present(const FrameBuffer& fb) override {
    shown.assign(fb.data(), fb.data() + kScreenWidth * kScreenHeight);
  }
  bool wait(int64_t deadline_ms, InputSink& sink) override {
    if (deadline_ms == kNoDeadline) {
      ADD_FAILURE() << "a wait for a key on the real clock";
      return false;
    }
    press(sink);
    if (deadline_ms == kNoWait) return false;
    longestWait_ms = std::max(longestWait_ms, deadline_ms - now_ms);
    now_ms = std::max(now_ms, deadline_ms);
    if (onWait) onWait();
    return false;
  }
  void setTone(int freq_hz) override { tones.push_back(freq_hz); }
  uint64_t clockSeed() override { return 99; }
  void writeConsole(std::string_view utf8) override { console += utf8; }
  void writeError(std::string_view utf8) override { errors += utf8; }

  int64_t now_ms = 5000;
  int64_t longestWait_ms = 0;
  bool closed = false;
  std::vector<uint8_t> shown;  // the last picture
  std::vector<int> tones;
  std::string console;
  std::string errors;
  std::function<void()> onWait;

 private:
  void press(InputSink& sink) {
    sink.keyPressed(characterKey('1'));
    sink.breakPressed();
  }
};

struct Outcome {
  int status = 0;
  std::vector<uint8_t> picture;
  std::string log;
  std::vector<int> tones;
  int64_t end_ms = 0;
};

std::vector<ScriptEvent> example(const char* name) {
  const ParsedScript script = parseScript(readFile(std::string(TENNIS_SOURCE_DIR) + "/" + name));
  EXPECT_TRUE(script.ok());
  return script.events;
}

// The replay tool's last frame: it takes one at each delay and whenever the
// program waits for a key the script has not typed yet.
class LastFrame final : public PlatformObserver {
 public:
  explicit LastFrame(const FrameBuffer& fb) : fb_(fb) {}
  void onDelay(int64_t, int) override { take(); }
  void take() { picture.assign(fb_.data(), fb_.data() + kScreenWidth * kScreenHeight); }
  std::vector<uint8_t> picture;

 private:
  const FrameBuffer& fb_;
};

Outcome headlessRun(const std::vector<ScriptEvent>& events, uint64_t seed, const ScratchDir& dir) {
  HeadlessBackend backend(seed);
  for (const ScriptEvent& event : events) schedule(backend, event);
  backend.endRunAfterLastInput(3'600'000);
  Outcome run;
  TennisSession program(backend, {.resultsLogPath = (dir / "tennis.dat").string()});
  LastFrame last(program.platform.frameBuffer());
  program.platform.setObserver(&last);
  backend.setWaitHook([&last](const FrameBuffer&, int64_t) { last.take(); });
  run.status = program.run();
  program.platform.setObserver(nullptr);
  run.picture = last.picture;
  for (const auto& tone : backend.tones()) run.tones.push_back(tone.freq_hz);
  run.end_ms = backend.nowMs();
  run.log = readFile(dir / "tennis.dat");
  return run;
}

Outcome shownRun(const std::vector<ScriptEvent>& events, uint64_t seed, int speed,
                 FakeScreen& screen, const ScratchDir& dir, ShownReplay** replay_out = nullptr) {
  ShownReplay replay(screen, seed, speed);
  if (replay_out) *replay_out = &replay;
  for (const ScriptEvent& event : events) schedule(replay.script(), event);
  replay.endRunAfterLastInput(3'600'000);
  Outcome run;
  run.status = runTennis(replay, {.resultsLogPath = (dir / "tennis.dat").string()});
  run.picture = screen.shown;
  for (int hz : screen.tones) {
    if (hz != 0) run.tones.push_back(hz);
  }
  run.end_ms = replay.nowMs();
  run.log = readFile(dir / "tennis.dat");
  if (replay_out) *replay_out = nullptr;
  return run;
}

// At any pace, the page's replay is the replay tool's: the same last
// picture, log, tones and end, with the real player's keys left out.
TEST(ShownReplayTest, ShowsWhatTheHeadlessRunDrawsAtEveryPace) {
  const struct {
    const char* script;
    uint64_t seed;
    int speed;
  } kCases[] = {{"tools/replay/scripts/two-player.keys", 1, 1},
                {"tools/replay/scripts/two-player.keys", 1, 4},
                {"tools/replay/scripts/wall-game.keys", 2, 16},
                {"tools/replay/scripts/training.keys", 1, 3},
                {"tests/tools/golden/ctrl-break-in-game.keys", 4, 2}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.script) + " at speed " + std::to_string(c.speed));
    const std::vector<ScriptEvent> events = example(c.script);
    ScratchDir headlessDir("headless");
    ScratchDir shownDir("shown");
    const Outcome expected = headlessRun(events, c.seed, headlessDir);
    FakeScreen screen;
    const int64_t start_ms = screen.now_ms;
    const Outcome shown = shownRun(events, c.seed, c.speed, screen, shownDir);
    EXPECT_EQ(shown.status, expected.status);
    EXPECT_EQ(shown.end_ms, expected.end_ms);
    EXPECT_TRUE(shown.picture == expected.picture) << "the last picture differs";
    EXPECT_EQ(shown.log, expected.log);
    EXPECT_FALSE(shown.log.empty());
    EXPECT_EQ(shown.tones, expected.tones);
    // The whole run took its time on the real clock, divided by the speed,
    // and the last picture stayed up.
    EXPECT_EQ(screen.now_ms - start_ms, (expected.end_ms + c.speed - 1) / c.speed);
    EXPECT_LE(screen.longestWait_ms, 250);
    EXPECT_FALSE(screen.closed);
    EXPECT_NE(screen.console.find(expected.status == 0 ? "Thanks for playing!" : "^C"),
              std::string::npos);
  }
}

// A script that stops in the middle of a game: the run ends as the tool's
// does, at the quiet limit, without waiting out the rest of a long delay.
TEST(ShownReplayTest, AScriptThatRunsOutEndsAsTheToolsDoes) {
  const std::vector<ScriptEvent> all = example("tools/replay/scripts/wall-game.keys");
  std::vector<ScriptEvent> events;
  for (const ScriptEvent& event : all) {
    if (event.at_ms < 20'000) events.push_back(event);
  }
  ScratchDir headlessDir("headless");
  ScratchDir shownDir("shown");
  HeadlessBackend headless(2);
  for (const ScriptEvent& event : events) schedule(headless, event);
  headless.endRunAfterLastInput(3'000);
  TennisSession program(headless, {.resultsLogPath = (headlessDir / "tennis.dat").string()});
  LastFrame last(program.platform.frameBuffer());
  program.platform.setObserver(&last);
  headless.setWaitHook([&last](const FrameBuffer&, int64_t) { last.take(); });
  EXPECT_EQ(program.run(), kExitScriptEnded);
  program.platform.setObserver(nullptr);

  FakeScreen screen;
  const int64_t start_ms = screen.now_ms;
  ShownReplay replay(screen, 2, 2);
  for (const ScriptEvent& event : events) schedule(replay.script(), event);
  replay.endRunAfterLastInput(3'000);
  EXPECT_EQ(runTennis(replay, {.resultsLogPath = (shownDir / "tennis.dat").string()}),
            kExitScriptEnded);
  EXPECT_TRUE(screen.shown == last.picture);
  EXPECT_EQ(replay.nowMs(), headless.nowMs());
  EXPECT_EQ(screen.now_ms - start_ms, (headless.nowMs() + 1) / 2);
}

// Faster half-way: from then on every wait is a quarter as long; a page
// that stood still for a while (paused, hidden) goes on from there rather
// than rushing through what it missed.
TEST(ShownReplayTest, ChangesPaceAndGoesOnAfterAStandstill) {
  const std::vector<ScriptEvent> events = example("tools/replay/scripts/two-player.keys");
  ScratchDir dir("shown");
  FakeScreen screen;
  const int64_t start_ms = screen.now_ms;
  ShownReplay* replay = nullptr;
  bool faster = false;
  bool stood = false;
  int64_t changed_virtual_ms = 0;
  int64_t changed_real_ms = 0;
  screen.onWait = [&] {
    if (!faster && replay != nullptr && replay->nowMs() >= 50'000) {
      faster = true;
      changed_virtual_ms = replay->nowMs();
      changed_real_ms = screen.now_ms;
      replay->setSpeed(4);
    } else if (faster && !stood && replay->nowMs() >= 70'000) {
      stood = true;
      screen.now_ms += 10'000;  // the page was paused for ten seconds
    }
  };
  const Outcome shown = shownRun(events, 1, 1, screen, dir, &replay);
  EXPECT_EQ(shown.status, 0);
  ASSERT_TRUE(faster && stood);
  const int64_t before = changed_real_ms - start_ms;
  const int64_t after = (shown.end_ms - changed_virtual_ms) / 4 + 10'000;
  EXPECT_NEAR(screen.now_ms - start_ms, before + after, 260);
}

}  // namespace
}  // namespace quorvalent::replay
