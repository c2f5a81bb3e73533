#include "platform/facade/random.h"

#include <gtest/gtest.h>

#include <array>

namespace quorvalent {
namespace {

// Every replay depends on this sequence: a change here breaks them all.
TEST(Pcg32, FirstValuesForASeedArePinned) {
  Pcg32 random;
  random.seed(42u);
  std::array<uint32_t, 4> first{};
  for (auto& v : first) v = random.next();
  Pcg32 again;
  again.seed(42u);
  for (auto v : first) EXPECT_EQ(again.next(), v);
  // Reference values of PCG32 for seed 42, stream 54 (the pcg32 demo's own).
  EXPECT_EQ(first[0], 0xa15c02b7u);
  EXPECT_EQ(first[1], 0x7b47f409u);
  EXPECT_EQ(first[2], 0xba1d3330u);
  EXPECT_EQ(first[3], 0x83d2f293u);
}

TEST(Pcg32, BelowStaysInRangeAndReachesEveryValue) {
  Pcg32 random;
  random.seed(7u);
  for (uint32_t bound : {2u, 7u, 520u}) {
    std::array<int, 520> seen{};
    for (int i = 0; i < 20000; ++i) {
      const uint32_t v = random.below(bound);
      ASSERT_LT(v, bound);
      ++seen[v];
    }
    for (uint32_t v = 0; v < bound; ++v)
      EXPECT_GT(seen[v], 0) << "bound " << bound << " value " << v;
  }
}

}  // namespace
}  // namespace quorvalent
