#pragma once

#include <cstdint>
#include <vector>

namespace quorvalent {

// How often the window was drawn, for tests and the benchmark.
struct PresentCounts {
  uint64_t uploads = 0;   // presents that converted and sent changed pixels
  uint64_t presents = 0;  // times the window was redrawn
};

// What the window shows, read back: the drawable's size and its pixels as
// 0xAARRGGBB, row-major. Empty without a screen.
struct WindowSnapshot {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;
};

}  // namespace quorvalent
