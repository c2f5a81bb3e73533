/*
 * Produces a repeatable stream of 32-bit numbers: seed() sets the state and picks the stream,
 * next() steps it, and below() narrows its output to a range.
 */
#include "platform/facade/random.h"

namespace quorvalent {

void Pcg32::seed(uint64_t seed_value, uint64_t stream) {
  state_ = 0;
  // The increment must be odd for a full period; the default stream 54 gives 109.
  increment_ = (stream << 1u) | 1u;
  next();
  state_ += seed_value;
  next();
}

uint32_t Pcg32::next() {
  const uint64_t old = state_;
  state_ = old * 6364136223846793005ULL + increment_;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  // The mask turns a left shift of 32, undefined for rot 0, into 0.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

uint32_t Pcg32::below(uint32_t bound) {
  // Reject the low values that would make some results more likely.
  const uint32_t threshold = (0u - bound) % bound;
  // For bound 6 the threshold is 4: 0 to 3 are drawn again, and the 4294967292 values left divide
  // evenly by 6.
  for (;;) {
    const uint32_t r = next();
    if (r >= threshold) return r % bound;
  }
}

}  // namespace quorvalent
