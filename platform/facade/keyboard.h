#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/base/pc_key.h"

namespace quorvalent {

// The PC's type-ahead buffer: 15 keys, read one byte per call; a key without
// a character code is read as 0 and then its scan code.
class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 15;

  // False (and the key is dropped) when the queue is full.
  bool push(PcKey key);
  // A byte can be read: a queued key, or the scan code still owed.
  bool hasByte() const { return pendingScan_ || count_ > 0; }
  // Precondition: hasByte().
  uint8_t popByte();
  // Drops a scan code still owed by the last special key.
  void dropPendingScan() { pendingScan_ = false; }
  void clear();
  std::size_t size() const { return count_; }
  // Keys taken in and keys read (or cleared away) so far: the n-th key
  // taken in has been read once read() reaches n.
  uint64_t taken() const { return taken_; }
  uint64_t read() const { return read_; }

 private:
  std::array<PcKey, kCapacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  bool pendingScan_ = false;
  uint8_t scan_ = 0;
  uint64_t taken_ = 0;
  uint64_t read_ = 0;
};

}  // namespace quorvalent
