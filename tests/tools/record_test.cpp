#include "tools/record/key_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/forwarding_backend.h"
#include "platform/base/paced_backend.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "program/tennis_session.h"
#include "tests/support/test_files.h"
#include "tools/replay/replay.h"
#include "tools/replay/script.h"
#include "tools/replay/trace.h"

namespace quorvalent::record {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using replay::ScriptEvent;

// Stands in for the SDL backend: the headless backend's scripted keys, read
// as a player's keys in real time, on a clock that behaves as a real one:
// a poll takes a millisecond (a key that comes meanwhile arrives in it),
// a wait for a key returns every 10 ms whether a key came or not, and waits
// end late, by up to 40 ms now and then, as on a loaded machine.
class RealisticBackend final : public ForwardingBackend {
 public:
  explicit RealisticBackend(HeadlessBackend& keys) : ForwardingBackend(keys), keys_(keys) {}

  void present(const FrameBuffer& fb) override { shown_ = &fb; }
  bool wait(int64_t deadline_ms, InputSink& sink) override {
    if (deadline_ms == kNoWait) {
      keys_.waitUntil(keys_.nowMs() + 1, *shown_, sink);
      return false;
    }
    if (deadline_ms == kNoDeadline) {
      // No key will come: the run ends as a headless one does.
      if (keys_.scriptDone()) keys_.waitForInput(*shown_, sink);
      keys_.waitUntil(keys_.nowMs() + 10, *shown_, sink);
      return true;
    }
    static constexpr int kLateness_ms[] = {0, 1, 2, 0, 7, 1, 40, 3, 0, 2, 1};
    lateness_ = (lateness_ + 1) % std::size(kLateness_ms);
    keys_.waitUntil(deadline_ms + kLateness_ms[lateness_], *shown_, sink);
    return false;
  }
  void showingScreen(ScreenKind kind) override { screens.push_back(kind); }

  std::vector<ScreenKind> screens;  // as the game announced them

 private:
  HeadlessBackend& keys_;
  const FrameBuffer* shown_ = nullptr;
  std::size_t lateness_ = 0;
};

struct RunOutputs {
  int status = 0;
  std::string trace;
  std::string console;
  std::string log;
  std::string errors;
  std::vector<ScreenKind> screens;  // what the real backend was told the game shows
};

// The whole program through the recorder, with the player's keys of script
// (at real times, made 1/speed as far apart at a faster pace), the screen
// lost at screenLoss_ms unless it is negative; returns the run and the
// script the recorder wrote.
RunOutputs recordRun(const std::string& script, uint64_t seed, std::string& recorded, int speed = 1,
                     int64_t screenLoss_ms = -1) {
  HeadlessBackend keys(seed);
  const replay::ParsedScript parsed = replay::parseScript(script);
  EXPECT_TRUE(parsed.ok());
  for (ScriptEvent event : parsed.events) {
    event.at_ms /= speed;
    replay::schedule(keys, event);
  }
  if (screenLoss_ms >= 0) keys.scheduleScreenLoss(screenLoss_ms, "the display went away");
  RealisticBackend real(keys);
  PacedBackend paced(real, speed);
  std::ostringstream out;
  KeyRecorder recorder(paced, out);
  ScratchDir dir("record");
  std::ostringstream trace;
  RunOutputs run;
  {
    TennisSession program(recorder, {.resultsLogPath = (dir / "tennis.dat").string()});
    replay::TraceWriter writer(trace, program.program.state, program.platform.frameBuffer());
    program.platform.setObserver(&writer);
    run.status = program.run();
    program.platform.setObserver(nullptr);
  }
  run.trace = trace.str();
  run.console = keys.console();
  run.log = readFile(dir / "tennis.dat");
  run.errors = keys.errors();
  run.screens = real.screens;
  recorded = out.str();
  return run;
}

RunOutputs replayRun(const std::string& script, uint64_t seed) {
  const replay::ParsedScript parsed = replay::parseScript(script);
  EXPECT_TRUE(parsed.ok()) << (parsed.ok() ? "" : parsed.errors.front()) << "\n" << script;
  ScratchDir dir("replay");
  replay::ReplayOptions options;
  options.outDir = dir.path();
  options.seed = seed;
  RunOutputs run;
  run.status = replay::runReplay(parsed.events, options).exitStatus;
  run.trace = readFile(dir / "trace.jsonl");
  run.console = readFile(dir / "console.txt");
  run.log = readFile(dir / "tennis.dat");
  return run;
}

constexpr const char* kNames =
    "1000 Space\n"
    "1800 Enter\n"
    "2500 \"П\"\n2620 \"ё\"\n2700 \"т\"\n2790 \"р\"\n3300 Enter\n"
    "4000 \"Ann\"\n4100 Backspace\n4200 \"n\" Enter\n";

struct Session {
  const char* what;
  uint64_t seed;
  std::string keys;  // as the player typed them, in real milliseconds
};

// Keys every 97 ms during play fall into every part of a frame: its poll,
// its hold, the hold's late end.
std::string everyFewFrames(int from_ms, int count, const char* keys) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += std::to_string(from_ms + 97 * i) + ' ' + (i % 5 == 4 ? "Enter" : keys) + '\n';
  }
  return out;
}

const Session kSessions[] = {
    {"every mode, then Ctrl+Q", 5,
     std::string(kNames) + "5000 \"1\"\n5600 Enter\n" + everyFewFrames(6000, 60, "\"4\"") +
         "13000 Esc\n14000 \"2\"\n" + everyFewFrames(14500, 60, "\"f\"") +
         "21000 Esc\n22000 \"3\"\n" + everyFewFrames(22100, 40, "\"6\"") +
         "27000 Esc\n28000 Ctrl+Q\n"},
    {"a full queue and a break in a game", 2,
     std::string(kNames) + "5000 \"2\"\n5200 \"1234567890qwertyuiop\"\n" +
         everyFewFrames(6000, 30, "\"s\"") + "9001 Ctrl+Break\n"},
    {"a training game to 15 with Ctrl+Q in force", 1,
     std::string(kNames) + "5000 \"3\"\n5700 Enter\n6300 Ctrl+Q\n"},
};

void PrintTo(const Session& session, std::ostream* out) {
  *out << session.what;
}

class RecordTest : public testing::TestWithParam<Session> {};

// The replay ended, printed, logged and traced (times included: it waited,
// read and drew the same) as the recorded run did.
void expectTheSameRun(const RunOutputs& replayed, const RunOutputs& real,
                      const std::string& recorded) {
  EXPECT_EQ(replayed.status, real.status);
  EXPECT_EQ(replayed.console, real.console);
  EXPECT_EQ(replayed.log, real.log);
  EXPECT_EQ(replayed.trace, real.trace) << recorded;
}

TEST_P(RecordTest, TheRecordedScriptReplaysTheSameRun) {
  const Session& session = GetParam();
  std::string recorded;
  const RunOutputs real = recordRun(session.keys, session.seed, recorded);
  expectTheSameRun(replayRun(recorded, session.seed), real, recorded);
  EXPECT_NE(real.trace.find("\"delayMs\""), std::string::npos);
}

// Played at four times the pace, the script keeps the game's own times, so
// the replay (whose clock knows no speed) makes the same calls with the same
// state, and so draws the same last frame.
TEST_P(RecordTest, AGameRecordedAtSpeed4ReplaysTheSame) {
  const Session& session = GetParam();
  std::string recorded;
  const RunOutputs real = recordRun(session.keys, session.seed, recorded, 4);
  expectTheSameRun(replayRun(recorded, session.seed), real, recorded);
  EXPECT_NE(real.trace.find("\"delayMs\", \"ms\": 500"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Sessions, RecordTest, testing::ValuesIn(kSessions),
                         [](const testing::TestParamInfo<Session>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

TEST(RecordTest, WritesTheSeedAndEachKeyAtTheMomentItCameWhileTheGameWaited) {
  std::string recorded;
  recordRun(std::string(kNames) + "4900 Ctrl+Q\n", 77, recorded);
  std::istringstream lines(recorded);
  std::vector<std::string> body;
  bool seed = false;
  for (std::string line; std::getline(lines, line);) {
    if (line == "# seed: 77") seed = true;
    if (!line.empty() && line[0] != '#') body.push_back(line);
  }
  EXPECT_TRUE(seed) << recorded;
  const std::vector<std::string> expected = {"1000 Space",       "1800 Enter",   "2500 \"П\"",
                                             "2620 \"ё\"",       "2700 \"т\"",   "2790 \"р\"",
                                             "3300 Enter",       "4000 \"Ann\"", "4100 Backspace",
                                             "4200 \"n\" Enter", "4900 Ctrl+Q"};
  EXPECT_EQ(body, expected) << recorded;
}

// The real backend's controls that fit each screen (gamepads) see every screen.
TEST(RecordTest, TheScreensTheGameShowsReachTheRealBackend) {
  std::string recorded;
  const RunOutputs run = recordRun(std::string(kNames) + "4900 Ctrl+Q\n", 77, recorded);
  ASSERT_FALSE(run.screens.empty());
  EXPECT_EQ(run.screens.front(), ScreenKind::kTitle);
  EXPECT_NE(std::find(run.screens.begin(), run.screens.end(), ScreenKind::kNameEntry),
            run.screens.end());
  EXPECT_EQ(run.screens.back(), ScreenKind::kMenu);
}

TEST(RecordTest, AKeyDuringAFrameIsStampedInsideThatFramesHold) {
  // The wall game's holds start at 5000, 5500, 6000, ... on the virtual
  // clock; on the real one each starts a little later, as the one before
  // ended late. A key 230 ms into the third lands a little less far into it.
  std::string recorded;
  recordRun(std::string(kNames) + "5000 \"1\"\n6230 \"4\"\n7000 Esc\n8000 Ctrl+Q\n", 3, recorded);
  const replay::ParsedScript parsed = replay::parseScript(recorded);
  ASSERT_TRUE(parsed.ok());
  std::vector<int64_t> menuKey;
  std::vector<int64_t> moveKey;
  for (const ScriptEvent& event : parsed.events) {
    if (event.key == characterKey('1')) menuKey.push_back(event.at_ms);
    if (event.key == characterKey('4')) moveKey.push_back(event.at_ms);
  }
  EXPECT_EQ(menuKey, std::vector<int64_t>{5000}) << recorded;
  ASSERT_EQ(moveKey.size(), 1u) << recorded;
  EXPECT_GT(moveKey[0], 6150) << recorded;
  EXPECT_LE(moveKey[0], 6230) << recorded;
}

// A held control (a pad's direction, a guest's touch button) repeats only
// once the game has read its last key: a key the recorder holds for the
// next wait is taken but not read yet.
TEST(RecordTest, AKeyHeldForTheNextWaitIsCountedTakenAndUnread) {
  struct Game final : InputSink {
    void keyPressed(PcKey) override { ++taken; }
    QueueCounts queueCounts() const override { return {taken, 4, false}; }
    void breakPressed() override {}
    uint64_t taken = 5;
  } game;
  struct Pressing final : Backend {
    bool openScreen(std::string&) override { return true; }
    void closeScreen() override {}
    int64_t nowMs() override { return now_ms; }
    void present(const FrameBuffer&) override {}
    // The first look for input finds the key; then time passes to each deadline.
    bool wait(int64_t deadline_ms, InputSink& sink) override {
      if (deadline_ms == kNoWait) {
        if (pressed) return false;
        pressed = true;
        before = sink.queueCounts();
        sink.keyPressed(characterKey('6'));
        after = sink.queueCounts();
        return true;
      }
      now_ms = deadline_ms;
      return false;
    }
    void setTone(int) override {}
    uint64_t clockSeed() override { return 1; }
    void writeConsole(std::string_view) override {}
    void writeError(std::string_view) override {}
    int64_t now_ms = 0;
    bool pressed = false;
    QueueCounts before, after;
  } real;
  std::ostringstream out;
  KeyRecorder recorder(real, out);
  FrameBuffer fb;
  recorder.poll(fb, game);
  EXPECT_EQ(real.before.taken, 5u);
  EXPECT_EQ(real.after.taken, 6u);
  EXPECT_EQ(real.after.read, 4u);
  EXPECT_FALSE(real.after.looking);
  // Handed on at the wait's end, it is the game's own.
  recorder.waitUntil(500, fb, game);
  EXPECT_EQ(game.taken, 6u);
}

// The screen lost while the recorder listens, in the menu or in a game's
// frame: the program ends as it does without the recorder.
TEST(RecordTest, AScreenLostWhileRecordingEndsTheRunWithTheClosingLines) {
  for (const int64_t loss_ms : {4600, 5700}) {
    std::string recorded;
    const RunOutputs run = recordRun(std::string(kNames) + "5000 \"1\"\n9000 Esc\n9500 Ctrl+Q\n", 3,
                                     recorded, 1, loss_ms);
    EXPECT_EQ(run.status, 1) << loss_ms;
    EXPECT_EQ(run.errors, "Quorvalent Tennis: the display went away; the game ends\n") << loss_ms;
    EXPECT_EQ(run.console, "Quorvalent Tennis\r\nThanks for playing!\r\n") << loss_ms;
  }
}

}  // namespace
}  // namespace quorvalent::record
