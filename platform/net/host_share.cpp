/*
 * Passes what the game publishes on to the guests by counting versions instead of queueing
 * messages. A publish call copies its data in under mutex_, raises a counter, and calls notify()
 * once the lock is released. collect() compares a guest's Cursor with those counters, encodes only
 * what is newer and brings the cursor level. Tiles carry the version that last changed them, and
 * tones sit in a ring indexed by a running count.
 */
#include "platform/net/host_share.h"

#include <algorithm>
#include <cstring>

namespace quorvalent::net {

void HostShare::setNotifier(std::function<void()> notify) {
  std::lock_guard lock(mutex_);
  notify_ = std::move(notify);
}

void HostShare::notify() {
  // Called on a copy, outside the lock, so a slow notifier does not hold up collect() and one that
  // calls back into the share does not deadlock.
  std::function<void()> notify;
  {
    std::lock_guard lock(mutex_);
    notify = notify_;
  }
  if (notify) notify();
}

void HostShare::publishFrame(const FrameBuffer& fb) {
  const std::vector<PixelRect>& rects = changed_.take(fb);
  if (rects.empty()) return;
  std::size_t dirty = 0;
  for (const PixelRect& rect : rects) {
    for (int y = rect.y; y < rect.y + rect.h; y += kTileSide) {
      for (int x = rect.x; x < rect.x + rect.w; x += kTileSide) {
        // Tiles are numbered row by row: row 1, column 2 is kTileColumns + 2. The copy loop below
        // turns the number back into pixels.
        dirty_[dirty++] = static_cast<uint16_t>(y / kTileSide * kTileColumns + x / kTileSide);
      }
    }
  }
  {
    std::lock_guard lock(mutex_);
    ++tilesVersion_;
    for (std::size_t i = 0; i < dirty; ++i) {
      const uint16_t tile = dirty_[i];
      const int left = tile % kTileColumns * kTileSide;
      const int top = tile / kTileColumns * kTileSide;
      for (int row = top; row < top + kTileSide; ++row) {
        std::memcpy(screen_.data() + row * kScreenWidth + left,
                    fb.data() + row * kScreenWidth + left, kTileSide);
      }
      tileVersions_[tile] = tilesVersion_;
    }
  }
  notify();
}

void HostShare::publishTone(int freq_hz) {
  const auto at_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - start_)
                         .count();
  {
    std::lock_guard lock(mutex_);
    tones_[toneCount_ % kToneBacklog] = {static_cast<uint32_t>(at_ms),
                                         static_cast<uint16_t>(std::clamp(freq_hz, 0, 65535))};
    ++toneCount_;
  }
  notify();
}

void HostShare::publishScreen(ScreenKind kind) {
  {
    std::lock_guard lock(mutex_);
    kind_ = kind;
    ++screenVersion_;
  }
  notify();
}

void HostShare::publishClosing(std::string_view text) {
  {
    std::lock_guard lock(mutex_);
    // Text past kLargestClosingText in total is cut off; once closing_ is full, nothing more is
    // appended.
    closing_.append(
        text.substr(0, kLargestClosingText - std::min(closing_.size(), kLargestClosingText)));
    ++closingVersion_;
  }
  notify();
}

void HostShare::collect(Cursor& cursor, std::vector<Bytes>& out) {
  std::lock_guard lock(mutex_);
  if (cursor.screen < screenVersion_) {
    out.push_back(encode(Screen{kind_}));
    cursor.screen = screenVersion_;
  }
  if (cursor.tiles < tilesVersion_) {
    std::vector<uint16_t> tiles;
    for (int tile = 0; tile < kTileCount; ++tile) {
      if (tileVersions_[tile] > cursor.tiles) tiles.push_back(static_cast<uint16_t>(tile));
    }
    Bytes message;
    encodeTiles(screen_.data(), tiles, message);
    out.push_back(std::move(message));
    cursor.tiles = tilesVersion_;
  }
  // The quiet at the end of a backlog too long is what counts.
  const uint64_t first =
      std::max(cursor.tones, toneCount_ > kToneBacklog ? toneCount_ - kToneBacklog : 0);
  // With 40 tones published and a cursor at 3, first is 8, so tones 8 to 39 go out.
  for (uint64_t i = first; i < toneCount_; ++i) out.push_back(encode(tones_[i % kToneBacklog]));
  cursor.tones = toneCount_;
  if (cursor.closing < closingVersion_) {
    out.push_back(encode(Closing{closing_}));
    cursor.closing = closingVersion_;
  }
}

}  // namespace quorvalent::net
