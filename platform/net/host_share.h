#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/backend.h"
#include "platform/base/changed_area.h"
#include "platform/base/framebuffer.h"
#include "platform/net/protocol.h"

namespace quorvalent::net {

// What the host shows, kept for its guests: the game's thread publishes the
// screen, the tone, the screen kind and the closing lines; the network's
// thread collects, for each guest, what that guest has not had yet. A guest
// that fell behind gets the picture as it is now, not the frames between,
// and the game never waits for it.
class HostShare {
 public:
  // How far a guest has been sent.
  struct Cursor {
    uint64_t tiles = 0;
    uint64_t tones = 0;
    uint64_t screen = 0;
    uint64_t closing = 0;
  };
  // The tones a guest behind by more is sent only the latest of.
  static constexpr std::size_t kToneBacklog = 32;

  // Called on the game's thread after something new was published (to wake
  // the network's thread).
  void setNotifier(std::function<void()> notify);

  // --- the game's thread ---
  void publishFrame(const FrameBuffer& fb);
  // At the moment of the call, in milliseconds since the share began.
  void publishTone(int freq_hz);
  void publishScreen(ScreenKind kind);
  void publishClosing(std::string_view text);

  // --- the network's thread ---
  // Appends to out the messages the guest at cursor has not had, and moves
  // the cursor past them.
  void collect(Cursor& cursor, std::vector<Bytes>& out);

 private:
  void notify();

  std::function<void()> notify_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  ChangedArea changed_;  // the game's thread only
  // The game's thread only; room for every tile, so that a frame allocates nothing.
  std::vector<uint16_t> dirty_ = std::vector<uint16_t>(kTileCount);
  std::mutex mutex_;
  std::vector<uint8_t> screen_ = std::vector<uint8_t>(kScreenWidth * kScreenHeight);
  std::array<uint64_t, kTileCount> tileVersions_{};
  uint64_t tilesVersion_ = 0;
  std::array<Tone, kToneBacklog> tones_{};
  uint64_t toneCount_ = 0;
  ScreenKind kind_ = ScreenKind::kTitle;
  uint64_t screenVersion_ = 0;
  std::string closing_;
  uint64_t closingVersion_ = 0;
};

}  // namespace quorvalent::net
