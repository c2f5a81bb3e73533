/*
 * A ring buffer of keys in which a special key takes two reads, the second served from scan_.
 */
#include "platform/facade/keyboard.h"

namespace quorvalent {

bool KeyQueue::push(PcKey key) {
  if (count_ == kCapacity) return false;
  keys_[(head_ + count_) % kCapacity] = key;
  ++count_;
  ++taken_;
  return true;
}

uint8_t KeyQueue::popByte() {
  if (pendingScan_) {
    pendingScan_ = false;
    return scan_;
  }
  const PcKey key = keys_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  ++read_;
  if (key.ascii == 0) {
    pendingScan_ = true;
    scan_ = key.scan;
  }
  return key.ascii;
}

void KeyQueue::clear() {
  head_ = count_ = 0;
  pendingScan_ = false;
  // Keys thrown away count as read, so read() catches up with taken().
  read_ = taken_;
}

}  // namespace quorvalent
