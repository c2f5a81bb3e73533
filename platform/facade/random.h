#pragma once

#include <cstdint>

namespace quorvalent {

// PCG32 (O'Neill, pcg-random.org: XSH RR 64/32), so that a seed replays the
// same game with every compiler and standard library.
class Pcg32 {
 public:
  void seed(uint64_t seed_value, uint64_t stream = 54u);
  uint32_t next();
  // Uniform in 0 .. bound-1 without modulo bias; bound must be positive.
  uint32_t below(uint32_t bound);

 private:
  uint64_t state_ = 0;
  uint64_t increment_ = 1;
};

}  // namespace quorvalent
