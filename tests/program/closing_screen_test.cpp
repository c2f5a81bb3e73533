// The closing text screen: with the option, the closing lines stay on the
// PC's text screen in the window until the player dismisses it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/cp866.h"
#include "platform/base/forwarding_backend.h"
#include "platform/base/framebuffer.h"
#include "platform/headless/headless_backend.h"
#include "program/tennis_session.h"
#include "tests/program/program_fixture.h"
#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

// The headless backend, with each holdScreen seen: the picture it was asked
// to hold, and whether the screen was still open then; with a reason, the
// screen is lost during the hold.
class HoldWatcher final : public ForwardingBackend {
 public:
  HoldWatcher() : ForwardingBackend(keys) {}
  void holdScreen(const FrameBuffer& fb, InputSink& sink) override {
    held.emplace_back(fb.data(), fb.data() + kScreenWidth * kScreenHeight);
    openWhenHeld = keys.screenOpen();
    if (!lossWhileHeld.empty()) sink.screenLost(lossWhileHeld);
  }

  HeadlessBackend keys;
  std::vector<std::vector<uint8_t>> held;
  bool openWhenHeld = false;
  std::string lossWhileHeld;
};

// The text screen showing these lines from the top left, light grey on black.
std::vector<uint8_t> textScreen(const std::vector<std::string>& cp866_lines) {
  FrameBuffer fb;
  for (std::size_t row = 0; row < cp866_lines.size(); ++row) {
    for (std::size_t column = 0; column < cp866_lines[row].size(); ++column) {
      fb.drawConsoleCell(static_cast<int>(column) * 8, static_cast<int>(row) * 16,
                         static_cast<uint8_t>(cp866_lines[row][column]), kLightGray, kBlack);
    }
  }
  return {fb.data(), fb.data() + kScreenWidth * kScreenHeight};
}

struct Outcome {
  int status;
  HoldWatcher* backend;
};

class ClosingScreen : public ::testing::Test {
 protected:
  // Names, a wall game left with Escape at 5 : 3 for the wall, then keys
  // ('!' a break).
  int run(bool closingScreen, std::string_view last) {
    int64_t t_ms = 0;
    for (char c : std::string_view("  Ann\rBob\r1")) {
      backend.keys.scheduleKey(t_ms += 100, characterKey(static_cast<uint8_t>(c)));
    }
    backend.keys.scheduleKey(t_ms += 1000, characterKey(kEscapeKey));
    t_ms += 1000;
    for (char c : last) {
      if (c == '!') {
        backend.keys.scheduleBreak(t_ms += 100);
      } else {
        backend.keys.scheduleKey(t_ms += 100, characterKey(static_cast<uint8_t>(c)));
      }
    }
    TennisSession program(backend, {.resultsLogPath = (scratch / "tennis.dat").string(),
                                    .closingScreen = closingScreen});
    testing::RunWatcher watcher(program.program);
    watcher.rig({kEscapeKey, 5, 3});
    program.platform.setObserver(&watcher);
    const int status = program.run();
    program.platform.setObserver(nullptr);
    return status;
  }

  test_support::ScratchDir scratch{"closing"};
  HoldWatcher backend;
};

TEST_F(ClosingScreen, HoldsTheClosingLinesOnTheTextScreenInTheWindow) {
  EXPECT_EQ(run(true, "\x11"), 0);
  ASSERT_EQ(backend.held.size(), 1u);
  EXPECT_TRUE(backend.openWhenHeld);
  const std::string winner = cp866FromUtf8("В последней игре победил Bob");
  EXPECT_EQ(backend.held[0], textScreen({winner, "Quorvalent Tennis", "Thanks for playing!"}));
  // The terminal gets the lines all the same.
  EXPECT_EQ(backend.keys.console(),
            "В последней игре победил Bob\r\nQuorvalent Tennis\r\nThanks for playing!\r\n");
  EXPECT_FALSE(backend.keys.screenOpen());  // closed once dismissed
}

// The run was over: the message says why the screen went, and the status
// stays the run's.
TEST_F(ClosingScreen, AScreenLostWhileHeldIsSaidOnceWithoutEndingAGame) {
  backend.lossWhileHeld = "the display went away";
  EXPECT_EQ(run(true, "\x11"), 0);
  EXPECT_EQ(backend.held.size(), 1u);
  EXPECT_EQ(backend.keys.errors(), "Quorvalent Tennis: the display went away\n");
}

TEST_F(ClosingScreen, WithoutTheOptionTheScreenClosesAndNothingWaits) {
  EXPECT_EQ(run(false, "\x11"), 0);
  EXPECT_TRUE(backend.held.empty());
  EXPECT_EQ(backend.keys.console(),
            "В последней игре победил Bob\r\nQuorvalent Tennis\r\nThanks for playing!\r\n");
}

TEST_F(ClosingScreen, CtrlBreakLeavesAtOnceWithoutIt) {
  EXPECT_EQ(run(true, "!"), kExitBreak);
  EXPECT_TRUE(backend.held.empty());
}

// Lines past the 25th row scroll the text screen up, as the PC's did.
TEST(TextScreen, ScrollsUpPastItsLastRow) {
  HeadlessBackend backend;
  Platform platform(backend);
  platform.keepTextScreen(true);
  platform.InitGraph();
  platform.SetFillStyle(kSolidFill, kRed);
  platform.Bar(0, 0, 639, 479);  // a picture the text screen replaces
  platform.CloseGraph();
  std::vector<std::string> lines;
  for (int i = 0; i < 27; ++i) {
    const std::string line = "line " + std::to_string(i + 1);
    platform.writeConsoleLine(line);
    lines.push_back(line);
  }
  const FrameBuffer& fb = platform.frameBuffer();
  EXPECT_EQ(std::vector<uint8_t>(fb.data(), fb.data() + kScreenWidth * kScreenHeight),
            textScreen(std::vector<std::string>(lines.begin() + 3, lines.end())));
}

}  // namespace
}  // namespace quorvalent
