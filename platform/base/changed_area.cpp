/*
 * Compares the framebuffer with the kept copy in one pass down the screen, joining changed tiles
 * sideways into runs and runs downwards into rectangles. The copy is brought up to date on the
 * way. The returned list is a member that the next call clears and refills.
 */
#include "platform/base/changed_area.h"

#include <bitset>
#include <cstring>

namespace quorvalent {

const std::vector<PixelRect>& ChangedArea::take(const FrameBuffer& fb) {
  rects_.clear();
  if (!known_) {
    std::memcpy(shown_.data(), fb.data(), shown_.size());
    known_ = true;
    rects_.push_back({0, 0, kScreenWidth, kScreenHeight});
    return rects_;
  }
  // Rectangles that reach down to the current band's top, which a run of
  // the same columns in this band makes one band taller.
  std::array<std::size_t, kColumns> open{};
  std::size_t openCount = 0;
  for (int band = 0; band < kBands; ++band) {
    std::bitset<kColumns> dirty;
    for (int y = band * kTile; y < (band + 1) * kTile; ++y) {
      const uint8_t* now = fb.data() + y * kScreenWidth;
      uint8_t* shown = shown_.data() + y * kScreenWidth;
      if (std::memcmp(now, shown, kScreenWidth) == 0) continue;
      for (int c = 0; c < kColumns; ++c) {
        if (std::memcmp(now + c * kTile, shown + c * kTile, kTile) != 0) dirty.set(c);
      }
      // Must come after the tile comparison, which would otherwise find nothing changed in this
      // row.
      std::memcpy(shown, now, kScreenWidth);
    }
    std::array<std::size_t, kColumns> grown{};
    std::size_t grownCount = 0;
    for (int c = 0; c < kColumns;) {
      if (!dirty.test(c)) {
        ++c;
        continue;
      }
      int end = c;
      while (end < kColumns && dirty.test(end)) ++end;
      const PixelRect run{c * kTile, band * kTile, (end - c) * kTile, kTile};
      std::size_t index = rects_.size();
      for (std::size_t i = 0; i < openCount; ++i) {
        const PixelRect& above = rects_[open[i]];
        // Only equal columns join: tiles 2 and 3 give x 32, w 32, while a run of tiles 2 to 4
        // below them starts its own rectangle.
        if (above.x == run.x && above.w == run.w) {
          index = open[i];
          break;
        }
      }
      if (index == rects_.size()) {
        rects_.push_back(run);
      } else {
        rects_[index].h += kTile;
      }
      grown[grownCount++] = index;
      c = end;
    }
    // A rectangle that this band did not continue is closed for good.
    open = grown;
    openCount = grownCount;
  }
  return rects_;
}

}  // namespace quorvalent
