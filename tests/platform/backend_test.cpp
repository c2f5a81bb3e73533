// The waits every backend shares, over a backend whose one wait does what
// each test scripts.
#include "platform/base/backend.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/framebuffer.h"
#include "tests/support/queue_sink.h"

namespace quorvalent {
namespace {

// What one wait brings.
enum class Brings { kNothing, kEvent, kKey, kPause, kUnpause, kStop, kLoss };

// Each wait uses up one step of the script. Presents and waits write to the same log, so a case
// can check their order as well as their number.
class ScriptedBackend final : public Backend {
 public:
  explicit ScriptedBackend(std::vector<Brings> script) : script_(script.begin(), script.end()) {}

  bool openScreen(std::string&) override { return true; }
  void closeScreen() override {}
  void present(const FrameBuffer&) override { log += 'p'; }
  bool wait(int64_t deadline_ms, InputSink& sink) override {
    log += deadline_ms == kNoWait ? 'n' : deadline_ms == kNoDeadline ? 'w' : 'd';
    // Past its script a wait brings nothing, or ends the run when it has no deadline.
    if (script_.empty()) {
      // The throw breaks out of a caller that would otherwise go on waiting without a deadline for
      // ever.
      if (deadline_ms == kNoDeadline) throw std::string("waited for ever");
      return false;
    }
    const Brings brings = script_.front();
    script_.pop_front();
    switch (brings) {
      case Brings::kNothing:
        return false;
      case Brings::kEvent:
        return true;
      case Brings::kKey:
        sink.keyPressed(characterKey('k'));
        return true;
      case Brings::kPause:
        // A pause is no call on the sink: the shared waits learn of it by asking paused() after
        // the wait returns.
        paused_ = true;
        return true;
      case Brings::kUnpause:
        paused_ = false;
        return true;
      case Brings::kStop:
        sink.breakPressed();
        sink.stopRequested();
        return true;
      case Brings::kLoss:
        sink.screenLost("gone");
        return true;
    }
    return false;
  }
  bool paused() const override { return paused_; }
  // Copies the name, since a view need not outlive the call.
  void inputEnded(std::string_view waiting_in) override { ended = waiting_in; }
  // The clock stands still, so a delay cannot end because time has passed, only by what its waits
  // bring.
  int64_t nowMs() override { return 0; }
  void setTone(int) override {}
  uint64_t clockSeed() override { return 1; }
  void writeConsole(std::string_view) override {}
  void writeError(std::string_view) override {}

  std::string log;  // p: a present; the waits: n no wait, w no deadline, d a deadline
  std::string ended;

 private:
  std::deque<Brings> script_;
  bool paused_ = false;
};

enum class Call { kPoll, kIdle, kWaitForInput, kWaitUntil };

// A case without keys expects the sink to hold none at the end, which also shows that events,
// pauses and stops leave no key behind.
struct WaitCase {
  const char* name;
  Call call;
  std::vector<Brings> script;
  std::string log;
  std::string keys = "";
};

// GoogleTest finds this by argument lookup and prints the name in place of the object's raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) {
  *os << c.name;
}

class BackendWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(BackendWaits, WaitAsLongAsTheyShould) {
  const WaitCase& c = GetParam();
  ScriptedBackend backend(c.script);
  FrameBuffer fb;
  QueueSink sink;
  switch (c.call) {
    case Call::kPoll:
      backend.poll(fb, sink);
      break;
    case Call::kIdle:
      backend.idle(fb, sink);
      break;
    case Call::kWaitForInput:
      backend.waitForInput(fb, sink);
      break;
    case Call::kWaitUntil:
      backend.waitUntil(100, fb, sink);
      break;
  }
  EXPECT_EQ(backend.log, c.log);
  EXPECT_EQ(sink.waiting(), c.keys);
}

using B = Brings;
// Each log starts with a present, a wait that does not block and a present. In the delay through a
// pause, "pnpdpwpdp", the first wait brings nothing, the deadline wait brings the pause, a wait
// without deadline brings its end, and a new deadline wait brings nothing, which ends the delay.
const WaitCase kWaitCases[] = {
    {"APollNeverBlocks", Call::kPoll, {B::kNothing}, "pnp"},
    {"APollThatPausesHoldsUntilTheKeyAfter",
     Call::kPoll,
     {B::kPause, B::kEvent, B::kUnpause},
     "pnpwpwp"},
    // An event already waiting is the next event, even one without a key.
    {"AnIdleWaitReturnsOnAnEventAlreadyWaiting", Call::kIdle, {B::kEvent}, "pnp"},
    {"AnIdleWaitReturnsOnAKeyAlreadyWaiting", Call::kIdle, {B::kKey}, "pnp", "k"},
    {"AnIdleWaitBlocksOnceAfterAnEmptyPoll", Call::kIdle, {B::kNothing, B::kEvent}, "pnpwp"},
    {"AWaitForAKeyWaitsPastEventsWithout",
     Call::kWaitForInput,
     {B::kNothing, B::kEvent, B::kEvent, B::kKey},
     "pnpwpwpwp",
     "k"},
    {"AWaitForAKeyEndsWithTheScreen", Call::kWaitForInput, {B::kNothing, B::kLoss}, "pnpwp"},
    {"AWaitForAKeyHoldsThroughAPause",
     Call::kWaitForInput,
     {B::kPause, B::kUnpause, B::kKey},
     "pnpwpwp",
     "k"},
    {"ADelayWaitsUntilAWaitEndsAtItsDeadline",
     Call::kWaitUntil,
     {B::kNothing, B::kEvent, B::kKey, B::kNothing},
     "pnpdpdpdp",
     "k"},
    {"ASignalEndsADelay", Call::kWaitUntil, {B::kNothing, B::kStop}, "pnpdp"},
    {"AStopAsTheDelayBeginsEndsIt", Call::kWaitUntil, {B::kStop}, "pnp"},
    {"TheScreensLossEndsADelay", Call::kWaitUntil, {B::kNothing, B::kLoss}, "pnpdp"},
    {"ADelayHoldsThroughAPause",
     Call::kWaitUntil,
     {B::kNothing, B::kPause, B::kUnpause, B::kNothing},
     "pnpdpwpdp"},
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BackendWaits, ::testing::ValuesIn(kWaitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A wait without a deadline that brings nothing tells the backend, with the
// wait's name: a key script that has run out ends the run there.
TEST(BackendWaitsEnd, AWaitForeverThatBringsNothingNamesTheWait) {
  FrameBuffer fb;
  QueueSink sink;
  // The first nothing answers the wait that does not block, the second the wait without a
  // deadline, and that one reports the end.
  ScriptedBackend idle({B::kNothing, B::kNothing});
  idle.idle(fb, sink);
  EXPECT_EQ(idle.ended, "a key poll loop");
  // Here the wait for a key goes on after the report, and the third step gives it its key.
  ScriptedBackend reading({B::kNothing, B::kNothing, B::kKey});
  reading.waitForInput(fb, sink);
  EXPECT_EQ(reading.ended, "readKey");
  EXPECT_EQ(sink.waiting(), "k");
}

}  // namespace
}  // namespace quorvalent
