#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/cp866.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "program/tennis_session.h"
#include "tests/support/test_files.h"

namespace quorvalent::testing {

// Scores a game is left with: set while the game holds the picture of the
// frame in which it reads the given key, so the game ends with them.
struct ScoresAtKey {
  uint8_t key;
  int16_t score2;
  int16_t score1;
};

// Watches the run: every key byte read, and the rigged scores of each game.
class RunWatcher final : public PlatformObserver {
 public:
  explicit RunWatcher(Tennis& tennis) : tennis_(tennis) {}

  void rig(ScoresAtKey scores) { rigs_.push_back(scores); }
  std::function<void(uint8_t byte)> onKey;

  struct Read {
    int64_t t_ms;    // when the read began
    int64_t got_ms;  // when it had its byte
    uint8_t byte;
  };
  const std::vector<Read>& reads() const { return reads_; }

  void onReadKey(int64_t t_ms, uint8_t byte) override {
    reads_.push_back({t_ms, tennis_.platform.nowMs(), byte});
    // Only a read followed by a frame's hold is a game's; the menu never waits.
    armed_ = !rigs_.empty() && rigs_.front().key == byte;
    if (onKey) onKey(byte);
  }
  void onDelay(int64_t, int) override {
    if (!armed_) return;
    armed_ = false;
    tennis_.state.score2 = rigs_.front().score2;
    tennis_.state.score1 = rigs_.front().score1;
    rigs_.pop_front();
  }
  bool allRigsUsed() const { return rigs_.empty(); }

 private:
  Tennis& tennis_;
  std::deque<ScoresAtKey> rigs_;
  std::vector<Read> reads_;
  bool armed_ = false;
};

// One program on the headless backend, its results log in a fresh directory.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() { platform.setObserver(&watcher); }

  // Keys arrive one at a time, 100 ms apart, from the moment given by t_ms.
  void key(PcKey pc_key) { backend.scheduleKey(t_ms += 100, pc_key); }
  void key(uint8_t ascii) { key(characterKey(ascii)); }
  void type(std::string_view cp866) {
    for (char c : cp866) key(static_cast<uint8_t>(c));
  }
  void typeLine(std::string_view cp866) {
    type(cp866);
    key(kEnterKey);
  }
  // The logo and welcome waits, then both names.
  void passTitles(std::string_view name1 = "Ann", std::string_view name2 = "Bob") {
    key(' ');
    key(' ');
    typeLine(name1);
    typeLine(name2);
  }
  // A game chosen in the menu and left with Escape at the given scores.
  void playGame(uint8_t mode, int16_t score2, int16_t score1) {
    key(mode);
    t_ms += 1000;
    key(kEscapeKey);
    watcher.rig({kEscapeKey, score2, score1});
    t_ms += 1000;
  }

  int run() { return program.run(); }

  std::string logBytes() const { return test_support::readFile(tennis.resultsLogPath); }
  bool logExists() const { return std::filesystem::exists(tennis.resultsLogPath); }

  test_support::ScratchDir scratch{"program"};
  HeadlessBackend backend;
  TennisSession program{backend, {.resultsLogPath = (scratch / "tennis.dat").string()}};
  Platform& platform = program.platform;
  TennisProgram& tennis = program.program;
  RunWatcher watcher{tennis};
  int64_t t_ms = 0;
};

// A log that cannot be created stops the run before any screen.
class UncreatableLogTest : public ProgramTest {
 protected:
  void expectStopBeforeAnyScreen(std::string_view reason) {
    passTitles();
    key(kCtrlQKey);
    EXPECT_EQ(run(), 1);
    EXPECT_NE(backend.errors().find("tennis.dat"), std::string::npos) << backend.errors();
    EXPECT_NE(backend.errors().find(reason), std::string::npos) << backend.errors();
    EXPECT_EQ(backend.console(), "");
    EXPECT_TRUE(watcher.reads().empty());  // no title screen waited for a key
    EXPECT_FALSE(platform.graphicsOpen());
  }
};

// A line of the results log, written here in UTF-8 (the name too) and
// converted: "Выиграл NAME со счётом A | B", CR LF, in code page 866.
inline std::string logLine(std::string_view name, std::string_view score2,
                           std::string_view score1) {
  std::string utf8 = "Выиграл ";
  utf8 += name;
  utf8 += " со счётом ";
  utf8 += score2;
  utf8 += " | ";
  utf8 += score1;
  return cp866FromUtf8(utf8) + "\r\n";
}

inline constexpr std::string_view kCredits = "Quorvalent Tennis\r\nThanks for playing!\r\n";
// "В последней игре победил " in UTF-8, as the console shows it.
inline constexpr std::string_view kLastWinnerUtf8 = "В последней игре победил ";

}  // namespace quorvalent::testing
