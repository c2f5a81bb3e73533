#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/backend.h"
#include "platform/base/key_gate.h"

namespace quorvalent {

// The run ended because a headless script had no key left for a wait.
inline constexpr int kExitScriptEnded = 3;

// A backend without a screen or a speaker, on a virtual clock: every wait
// returns at once with the clock moved on, keys arrive at scripted times
// (through the key gate, as a keyboard's), tones are recorded. A seed and a key script replay
// identically.
class HeadlessBackend final : public Backend {
 public:
  struct ToneSpan {
    int64_t start_ms;
    int64_t stop_ms;  // -1 while it sounds
    int freq_hz;
  };

  struct ScreenShown {
    int64_t at_ms;
    ScreenKind kind;
  };

  explicit HeadlessBackend(uint64_t seed = 1) : seed_(seed) {}

  // Input that becomes available at at_ms, in the order given.
  void scheduleKey(int64_t at_ms, PcKey key);
  void scheduleText(int64_t at_ms, std::string_view cp866);
  void scheduleBreak(int64_t at_ms);
  // The screen is lost at at_ms, as when the display's connection breaks.
  void scheduleScreenLoss(int64_t at_ms, std::string reason);
  // Called with the screen whenever the program has to wait for input the
  // script has not made available yet, and when the script has run out, so
  // a tool can see what the player would be looking at.
  void setWaitHook(std::function<void(const FrameBuffer&, int64_t now_ms)> hook) {
    waitHook_ = std::move(hook);
  }
  // Ends the run (status 3, with a message) once the clock passes ms after
  // the last scheduled input: a game that nothing ends never waits for a key,
  // so without this a script that has run out would never stop it.
  void endRunAfterLastInput(int64_t ms) { quietLimit_ms_ = ms; }
  // Makes openScreen fail, as with no display.
  void failScreen(std::string reason) { screenFailure_ = std::move(reason); }
  // Makes every console write fail, as a closed standard output does.
  void failConsole(std::string reason) { consoleFailure_ = std::move(reason); }

  const std::string& console() const { return console_; }
  const std::string& errors() const { return errors_; }
  const std::vector<ToneSpan>& tones() const { return tones_; }
  bool screenOpen() const { return screenOpen_; }
  const std::vector<ScreenShown>& screensShown() const { return screens_; }
  bool scriptDone() const { return inputs_.empty(); }
  // When the next scheduled input is due (-1 when none is left), and when
  // the last one was, for a backend that shows the run at a pace.
  int64_t nextInputAt() const { return moments_.empty() ? -1 : moments_.front().at_ms; }
  int64_t lastInputAt() const { return lastInput_ms_; }

  bool openScreen(std::string& error) override;
  void closeScreen() override { screenOpen_ = false; }
  int64_t nowMs() override { return now_ms_; }
  void present(const FrameBuffer& fb) override { shown_ = &fb; }
  // Moves the clock on to the next scripted input, if it comes by the
  // deadline, or to the deadline.
  bool wait(int64_t deadline_ms, InputSink& sink) override;
  // The script has run out while the program waits for a key: the run ends.
  void inputEnded(std::string_view waiting_in) override;
  void showingScreen(ScreenKind kind) override { screens_.push_back({now_ms_, kind}); }
  void setTone(int freq_hz) override;
  uint64_t clockSeed() override { return seed_; }
  void writeConsole(std::string_view utf8) override {
    if (consoleFailure_.empty()) console_ += utf8;
  }
  void writeError(std::string_view utf8) override { errors_ += utf8; }
  std::string consoleFailure() const override { return consoleFailure_; }

 private:
  struct Input {
    bool isBreak;
    PcKey key;
    bool screenLoss = false;
  };
  // The inputs of one moment, in the order scheduled. Kept apart from the
  // inputs, so that a long script costs a few bytes a key.
  struct Moment {
    int64_t at_ms;
    std::size_t count;
  };
  void schedule(int64_t at_ms, Input input);
  int64_t nextInputMs() const { return moments_.front().at_ms; }
  Input popInput();
  // Delivers everything due by now; true if anything was delivered.
  bool deliverDue(InputSink& sink);
  // Shows the hook what the player would be looking at now.
  void callWaitHook() {
    if (waitHook_ && shown_ != nullptr) waitHook_(*shown_, now_ms_);
  }

  uint64_t seed_;
  int64_t now_ms_ = 0;
  std::deque<Input> inputs_;
  std::deque<Moment> moments_;
  int64_t lastInput_ms_ = 0;
  int64_t quietLimit_ms_ = -1;
  std::string screenFailure_;
  std::string consoleFailure_;
  std::string screenLossReason_;
  bool screenOpen_ = false;
  int currentTone_hz_ = 0;
  std::vector<ToneSpan> tones_;
  std::vector<ScreenShown> screens_;
  std::string console_;
  std::string errors_;
  std::function<void(const FrameBuffer&, int64_t)> waitHook_;
  const FrameBuffer* shown_ = nullptr;  // the picture the last wait began with
  KeyGate gate_;
};

}  // namespace quorvalent
