// The whole program on the headless backend, driven by keys the fuzzer
// chooses, with the program's invariants checked after every platform call.
//
// Input: 8 bytes of seed, then events of a time step byte and a key byte:
// 0 then a scan code is a special key, 0xFE then a key position and its
// modifiers goes through the keyboard translation, 0xFF 0xFF is Ctrl+Break,
// 0xFF 0xFE loses the screen (its display gone), 0xFF 0xFD closes standard
// output for the whole run, 0xFF 0xFC has another game hold tennis.dat
// before the run starts, any other byte is that character. A step of frames
// holds the key before it down, repeating.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/base/forwarding_backend.h"
#include "platform/base/key_translation.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "program/results_log.h"
#include "program/tennis_session.h"
#include "tests/fuzz/draw_check.h"

namespace quorvalent::fuzz {
namespace {

// Bounds on one run: a game with nothing to end it runs for ever.
constexpr int64_t kQuietAfterLastKey_ms = 10'000;
constexpr uint64_t kMaxBackendCalls = 8'000;

uint64_t keyEvents = 0;
uint64_t keysLost = 0;  // pressed while the queue was full
uint64_t runs = 0;
std::string logPath;

// Mostly moments within a frame (bursts, keys in quick succession), some
// frames apart, a few long gaps: every frame costs time, a key hardly any.
int64_t stepMs(uint8_t step) {
  if (step < 224) return step;
  if (step < 250) return (step - 223) * int64_t{500};
  if (step < 255) return (step - 249) * int64_t{30'000};
  return 600'000;
}

// The results log as the rules say it must be at every moment.
class LogChecker {
 public:
  void check(const GameState& s) {
    struct stat st {};
    if (::stat(logPath.c_str(), &st) != 0) {
      if (!seen_.empty()) fail("tennis.dat has gone");
    } else if (static_cast<std::size_t>(st.st_size) != seen_.size()) {
      std::ifstream in(logPath, std::ios::binary);
      const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (now.compare(0, seen_.size(), seen_) != 0) fail("tennis.dat: a logged line changed");
      const std::string added = now.substr(seen_.size());
      if (prev2_ == prev1_) {
        fail("tennis.dat got a line after a game at %d : %d", prev2_, prev1_);
      }
      const std::string expected = line(s);
      if (added != expected) {
        fail("tennis.dat got \"%s\" (%zu bytes) after a game at %d : %d, not \"%s\"", added.c_str(),
             added.size(), prev2_, prev1_, expected.c_str());
      }
      seen_ = now;
    } else if (prev2_ != prev1_ && s.score2 == 0 && s.score1 == 0 &&
               !((prev2_ == 15 || prev1_ == 15) && s.command == '3')) {
      // Only a game that reached 15 with "3" in force goes on into training unlogged.
      fail("a game ended at %d : %d and tennis.dat has no line for it", prev2_, prev1_);
    }
    if (s.score2 < 0 || s.score2 > 15 || s.score1 < 0 || s.score1 > 15) {
      fail("scores %d : %d outside 0 ... 15", s.score2, s.score1);
    }
    prev2_ = s.score2;
    prev1_ = s.score1;
  }

 private:
  // "Выиграл NAME со счётом S2 | S1" CR LF, in code page 866.
  std::string line(const GameState& s) const {
    std::string out = "\x82\xEB\xA8\xA3\xE0\xA0\xAB ";
    out += (prev2_ < prev1_ ? s.name1 : s.name2).view();
    out += " \xE1\xAE \xE1\xE7\xF1\xE2\xAE\xAC ";
    out += std::to_string(prev2_) + " | " + std::to_string(prev1_) + "\r\n";
    return out;
  }

  std::string seen_;
  int16_t prev2_ = 0;
  int16_t prev1_ = 0;
};

// Passes every call on to the headless backend and checks the invariants
// after each one.
class CheckingBackend final : public ForwardingBackend, private InputSink {
 public:
  explicit CheckingBackend(HeadlessBackend& inner, int64_t last_key_ms)
      : ForwardingBackend(inner), inner_(inner), lastKey_ms_(last_key_ms) {}
  void watch(TennisProgram* tennis, DrawChecker* drawing) {
    tennis_ = tennis;
    drawing_ = drawing;
  }

  bool openScreen(std::string& error) override {
    const bool open = inner_.openScreen(error);
    started_ = true;
    after();
    return open;
  }
  void closeScreen() override {
    inner_.closeScreen();
    after();
  }
  bool wait(int64_t deadline_ms, InputSink& sink) override {
    sink_ = &sink;
    const bool came = inner_.wait(deadline_ms, *this);
    after();
    return came;
  }
  void setTone(int freq_hz) override {
    if (freq_hz != 0 && freq_hz <= 18) fail("tone %d Hz reached the speaker", freq_hz);
    inner_.setTone(freq_hz);
    after();
  }
  void writeConsole(std::string_view utf8) override {
    inner_.writeConsole(utf8);
    after();
  }
  void writeError(std::string_view utf8) override {
    inner_.writeError(utf8);
    after();
  }
  LogChecker log;

 private:
  void keyPressed(PcKey key) override {
    ++keyEvents;
    const std::size_t before = queued();
    sink_->keyPressed(key);
    const std::size_t after = queued();
    if (after > KeyQueue::kCapacity) fail("%zu keys queued", after);
    if (before == KeyQueue::kCapacity) ++keysLost;
    if (after != (before == KeyQueue::kCapacity ? before : before + 1)) {
      fail("a key pressed with %zu queued left %zu queued", before, after);
    }
  }
  void breakPressed() override {
    ++keyEvents;
    sink_->breakPressed();
  }
  void screenLost(std::string_view reason) override {
    screenLost_ = true;
    sink_->screenLost(reason);
  }

 public:
  bool screenWasLost() const { return screenLost_; }

 private:
  std::size_t queued() const { return tennis_->platform.queuedKeys(); }

  void after() {
    if (!started_ || tennis_ == nullptr) return;
    const GameState& s = tennis_->state;
    if (s.racket1X < 0 || s.racket1X > 590 || s.racket2X < 0 || s.racket2X > 590) {
      fail("rackets at x %d and %d, outside 0 ... 590", s.racket1X, s.racket2X);
    }
    if (s.racket1Y < 280 || s.racket1Y > 470) fail("bottom racket at y %d", s.racket1Y);
    if (s.racket2Y < 10 || s.racket2Y > 200) fail("top racket at y %d", s.racket2Y);
    if (queued() > KeyQueue::kCapacity) fail("%zu keys queued", queued());
    drawing_->settle();
    log.check(s);
    // Nothing ends a game but its keys: stop a run that no key will reach again.
    if (++calls_ > kMaxBackendCalls ||
        (inner_.scriptDone() && inner_.nowMs() > lastKey_ms_ + kQuietAfterLastKey_ms)) {
      throw ProgramExit{kExitScriptEnded};
    }
  }

  HeadlessBackend& inner_;
  InputSink* sink_ = nullptr;
  TennisProgram* tennis_ = nullptr;
  DrawChecker* drawing_ = nullptr;
  int64_t lastKey_ms_;
  bool started_ = false;
  bool screenLost_ = false;
  uint64_t calls_ = 0;
};

// Schedules the input's events; returns the time of the last one.
// A key held down repeats as the PC's keyboard did at its fastest setting:
// first after 250 ms, then 30 times a second.
constexpr int64_t kRepeatDelay_ms = 250;
constexpr int64_t kRepeatEvery_ms = 33;

// What the input made fail around the program.
struct Failures {
  bool consoleClosed = false;
  bool logHeld = false;
};

constexpr std::string_view kScreenLossReason = "the display went away";

int64_t scheduleInput(HeadlessBackend& backend, const uint8_t* data, std::size_t size,
                      Failures& failures) {
  std::size_t i = 8;
  int64_t t = 0;
  std::optional<PcKey> last;  // the key pressed last, if it can be held
  while (i + 1 < size) {
    const uint8_t step = data[i++];
    const int64_t next = t + stepMs(step);
    // A gap of frames (not the long ones) holds the last key down.
    if (last && step >= 224 && step < 250) {
      for (int64_t r = t + kRepeatDelay_ms; r < next; r += kRepeatEvery_ms) {
        backend.scheduleKey(r, *last);
      }
    }
    t = next;
    last.reset();
    const uint8_t k = data[i++];
    if (k == 0) {
      last = specialKey(i < size ? data[i++] : 0);
      backend.scheduleKey(t, *last);
    } else if (k == 0xFE && i + 1 < size) {
      const uint8_t usage = data[i++];
      const uint8_t m = data[i++];
      const TranslatedKey key =
          translateKeyDown(usage, KeyMods{(m & 1) != 0, (m & 2) != 0, (m & 4) != 0, (m & 8) != 0});
      if (key.action == KeyAction::kKey) backend.scheduleKey(t, *(last = key.key));
      if (key.action == KeyAction::kBreak) backend.scheduleBreak(t);
    } else if (k == 0xFF && i < size && data[i] == 0xFF) {
      ++i;
      backend.scheduleBreak(t);
    } else if (k == 0xFF && i < size && data[i] == 0xFE) {
      ++i;
      backend.scheduleScreenLoss(t, std::string(kScreenLossReason));
    } else if (k == 0xFF && i < size && data[i] == 0xFD) {
      ++i;
      failures.consoleClosed = true;
      backend.failConsole("Broken pipe");
    } else if (k == 0xFF && i < size && data[i] == 0xFC) {
      ++i;
      failures.logHeld = true;
    } else {
      last = characterKey(k);
      backend.scheduleKey(t, *last);
    }
  }
  return t;
}

void report(std::FILE* out) {
  std::fprintf(out, "fuzz_program: %llu runs, %llu key events, %llu of them lost to a full queue\n",
               static_cast<unsigned long long>(runs), static_cast<unsigned long long>(keyEvents),
               static_cast<unsigned long long>(keysLost));
}

// With TENNIS_FUZZ_STATS set, the counts so far are also kept in that file (one
// per process), for a long campaign that is stopped from outside.
void saveStats() {
  static const char* path = std::getenv("TENNIS_FUZZ_STATS");
  if (path == nullptr) return;
  const std::string name = std::string(path) + "." + std::to_string(::getpid());
  if (std::FILE* out = std::fopen(name.c_str(), "w")) {
    report(out);
    std::fclose(out);
  }
}

}  // namespace
}  // namespace quorvalent::fuzz

using namespace quorvalent;
using namespace quorvalent::fuzz;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/fuzz-program-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) fail("cannot make a directory for tennis.dat");
  logPath = dir + "/tennis.dat";
  std::atexit([] {
    report(stderr);
    saveStats();
    ::unlink(logPath.c_str());
    ::rmdir(logPath.substr(0, logPath.rfind('/')).c_str());
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (++runs % 64 == 0) saveStats();
  uint64_t seed = 0;
  for (std::size_t i = 0; i < 8 && i < size; ++i) seed |= uint64_t{data[i]} << (8 * i);
  ::unlink(logPath.c_str());

  HeadlessBackend inner(seed);
  Failures failures;
  const int64_t last_key_ms = scheduleInput(inner, data, size, failures);
  // The log of a game already running in the same directory.
  constexpr std::string_view kOtherGamesLine = "another game's line";
  ResultsLog otherGame;
  std::string error;
  if (failures.logHeld &&
      (!otherGame.create(logPath, error) || !otherGame.appendLine(kOtherGamesLine, error))) {
    fail("the other game's log: %s", error.c_str());
  }
  int status = 0;
  bool screenLost = false;
  {
    DrawChecker drawing;
    CheckingBackend backend(inner, last_key_ms);
    TennisSession run(backend, {.resultsLogPath = logPath});
    backend.watch(&run.program, &drawing);
    status = run.run();
    if (!failures.logHeld) backend.log.check(run.program.state);
    drawing.settle();
    backend.watch(nullptr, nullptr);
    screenLost = backend.screenWasLost();
  }
  if (status != 0 && status != 1 && status != 255 && status != kExitScriptEnded) {
    fail("exit status %d", status);
  }
  const std::string& errors = inner.errors();
  if (failures.logHeld) {
    // Refused before any screen, the other game's log untouched.
    const std::string expected = "Quorvalent Tennis: cannot create the results log \"" + logPath +
                                 "\": it is in use by another game running in this directory\n";
    if (status != 1 || errors != expected || !inner.console().empty()) {
      fail("a second game: status %d, errors \"%s\", console \"%s\"", status, errors.c_str(),
           inner.console().c_str());
    }
    std::ifstream in(logPath, std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (log != std::string(kOtherGamesLine) + "\r\n") {
      fail("the other game's log holds \"%s\"", log.c_str());
    }
    return 0;
  }
  // The closing lines were written (or tried): the run was neither broken
  // off nor stopped for want of keys.
  const bool closed = status == 0 || status == 1;
  const bool lossSaid =
      errors.find(std::string(kScreenLossReason) + "; the game ends\n") != std::string::npos;
  const bool consoleSaid =
      errors.find("cannot write the closing lines to standard output: Broken pipe\n") !=
      std::string::npos;
  // (A break still pending when the loss is said ends the run at the first
  // closing line, as at any console write.)
  if (lossSaid ? !screenLost : screenLost && closed) {
    fail("the screen %s lost, status %d, errors \"%s\"", screenLost ? "was" : "was not", status,
         errors.c_str());
  }
  if (consoleSaid != (failures.consoleClosed && closed)) {
    fail("standard output %s closed, status %d, errors \"%s\"",
         failures.consoleClosed ? "was" : "was not", status, errors.c_str());
  }
  if (status == 1 && !lossSaid && !consoleSaid) {
    fail("status 1 with a writable tennis.dat: %s", errors.c_str());
  }
  if (closed && (lossSaid || consoleSaid) != (status == 1)) {
    fail("status %d after: %s", status, errors.c_str());
  }
  const std::string& console = inner.console();
  if (closed && !failures.consoleClosed &&
      !console.ends_with("Quorvalent Tennis\r\nThanks for playing!\r\n")) {
    fail("the run ended without its closing lines: \"%s\"", console.c_str());
  }
  return 0;
}
