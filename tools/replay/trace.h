#pragma once

#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"
#include "platform/base/framebuffer.h"
#include "platform/facade/platform.h"

namespace quorvalent::replay {

// A failure of the tool itself (an output it cannot write), not of the game.
struct ReplayError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A JSON string literal, quotes included, for UTF-8 text.
std::string jsonString(std::string_view utf8);
// Every field of the state but the results log, as one JSON object.
std::string stateJson(const GameState& state);

// Writes one JSON line per observed platform call and, when asked, a PNG of
// the screen at every delay and whenever the program waits for a key.
class TraceWriter final : public PlatformObserver {
 public:
  TraceWriter(std::ostream& out, const GameState& state, const FrameBuffer& fb)
      : out_(out), state_(state), fb_(fb) {}

  // Frames go to dir/NNNNNN-T.png at a delay and dir/NNNNNN-T-wait.png when
  // the program waits for a key not yet typed: NNNNNN counts the frames of
  // both kinds from 000001, T is the virtual time in milliseconds.
  void writeFramesTo(std::string dir) { framesDir_ = std::move(dir); }
  // A line that would take the trace past this many bytes stops the run
  // with a ReplayError.
  void limitBytes(uint64_t bytes) { limit_bytes_ = bytes; }
  // The same for the frames' files together: the frame that would take them
  // past it is not kept.
  void limitFrameBytes(uint64_t bytes) { frame_limit_bytes_ = bytes; }
  // One frame for each time T, dir/at-T.png: the frame that writeFramesTo
  // would have written last at or before T (the last one of the run when it
  // ends earlier). Call finish() when the run has ended.
  void writeFramesAt(std::string dir, std::vector<int64_t> times_ms);
  void finish();
  // The program waits for input the script has not made available yet.
  void onWait(int64_t t_ms);

  void onDelay(int64_t t_ms, int ms) override;
  void onReadKey(int64_t t_ms, uint8_t byte) override;
  void onRandom(int64_t t_ms, int n, int value) override;
  void onTone(int64_t t_ms, int freq_hz) override;
  void onToneOff(int64_t t_ms) override;

 private:
  void writeLine(const std::string& line);
  void takeFrame(int64_t t_ms, const char* suffix);
  void writeFrame(int64_t t_ms, const char* suffix);
  void writeFrameAt(int64_t at_ms);
  void savePng(const FrameBuffer& fb, const std::string& path);

  std::ostream& out_;
  const GameState& state_;
  const FrameBuffer& fb_;
  std::string framesDir_;
  int frames_ = 0;
  uint64_t written_bytes_ = 0;
  uint64_t limit_bytes_ = UINT64_MAX;
  uint64_t frame_bytes_ = 0;
  uint64_t frame_limit_bytes_ = UINT64_MAX;
  std::string framesAtDir_;
  std::vector<int64_t> framesAtDue_;  // still to write, latest first
  FrameBuffer held_;                  // the last frame taken while one is due
  bool holding_ = false;
};

}  // namespace quorvalent::replay
