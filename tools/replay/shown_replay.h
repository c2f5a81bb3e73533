#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/backend.h"
#include "platform/headless/headless_backend.h"
#include "tools/replay/script.h"

namespace quorvalent::replay {

// Makes the event's key (or Ctrl+Break) available to the program at its time.
void schedule(HeadlessBackend& backend, const ScriptEvent& event);

// A replay shown as it went: the game runs on the headless backend's
// virtual clock with the script's keys, exactly as quorvalent-replay runs
// it, and each of its waits also takes its time, divided by the speed, on
// a real backend, which shows the pictures and sounds the tones. Nothing
// the real backend's player presses reaches the game.
class ShownReplay final : public Backend {
 public:
  ShownReplay(Backend& real, uint64_t seed, int speed);

  // Where the script's keys are scheduled (see replay::schedule).
  HeadlessBackend& script() { return script_; }
  // As HeadlessBackend::endRunAfterLastInput.
  void endRunAfterLastInput(int64_t ms);
  // Goes on at another pace from now on.
  void setSpeed(int speed);
  int speed() const { return speed_; }

  bool openScreen(std::string& error) override;
  // The last picture stays on the real screen: the replay's end shows it.
  void closeScreen() override { script_.closeScreen(); }
  int64_t nowMs() override { return script_.nowMs(); }
  void present(const FrameBuffer& fb) override {
    shown_ = &fb;
    script_.present(fb);
  }
  bool wait(int64_t deadline_ms, InputSink& sink) override;
  void inputEnded(std::string_view waiting_in) override { script_.inputEnded(waiting_in); }
  void setTone(int freq_hz) override;
  uint64_t clockSeed() override { return script_.clockSeed(); }
  void writeConsole(std::string_view utf8) override { real_.writeConsole(utf8); }
  void writeError(std::string_view utf8) override { real_.writeError(utf8); }

 private:
  // Lets the real clock catch up with the game's at virtual_ms.
  void keepPace(int64_t virtual_ms, const FrameBuffer& fb);
  // The same for a wait for a key, which the script's next one ends.
  void keepPaceToNextInput(const FrameBuffer& fb);

  Backend& real_;
  HeadlessBackend script_;
  int speed_;
  int64_t quietLimit_ms_ = -1;
  // Where the two clocks stood when the pace last changed.
  int64_t virtualBase_ms_ = 0;
  int64_t realBase_ms_ = 0;
  const FrameBuffer* shown_ = nullptr;  // the picture the game's wait began with
};

}  // namespace quorvalent::replay
