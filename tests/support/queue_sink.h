#pragma once

#include <string>

#include "platform/base/backend.h"
#include "platform/facade/keyboard.h"

namespace quorvalent {

// A sink with the game's own 15-key queue, read by the test as the game
// reads it: one byte at a time.
class QueueSink final : public InputSink {
 public:
  void keyPressed(PcKey key) override { queue.push(key); }
  void breakPressed() override {}
  QueueCounts queueCounts() const override { return {queue.taken(), queue.read(), looking}; }

  // The next byte, or nothing when the queue is empty.
  std::string read() {
    if (!queue.hasByte()) return "";
    return std::string(1, static_cast<char>(queue.popByte()));
  }
  // What waits, without reading it.
  std::string waiting() const {
    KeyQueue copy = queue;
    std::string bytes;
    while (copy.hasByte()) bytes += static_cast<char>(copy.popByte());
    return bytes;
  }

  KeyQueue queue;
  bool looking = true;  // false while the game holds a frame's delay
};

}  // namespace quorvalent
