#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/framebuffer.h"
#include "platform/base/pixel_rect.h"

namespace quorvalent {

// What the window was last shown, to find what a new picture changes: the
// screen compared row by row with the copy, in tiles of kTile x kTile
// pixels, the changed tiles joined into rectangles. Drawing that changes
// nothing (the margins blacked out again every frame) sends nothing.
class ChangedArea {
 public:
  static constexpr int kTile = 16;

  ChangedArea() { rects_.reserve(kScreenWidth / kTile / 2 * (kScreenHeight / kTile)); }

  // Rectangles that cover every pixel where fb differs from the picture
  // taken last (the whole screen the first time and after forget()), none
  // overlapping, in screen pixels; fb becomes the picture taken.
  const std::vector<PixelRect>& take(const FrameBuffer& fb);
  // The next take() covers the whole screen.
  void forget() { known_ = false; }

 private:
  static constexpr int kColumns = kScreenWidth / kTile;
  static constexpr int kBands = kScreenHeight / kTile;
  static_assert(kColumns * kTile == kScreenWidth && kBands * kTile == kScreenHeight);

  // On the heap, so that a backend may live on the stack.
  std::vector<uint8_t> shown_ = std::vector<uint8_t>(kScreenWidth * kScreenHeight);
  bool known_ = false;
  std::vector<PixelRect> rects_;
};

}  // namespace quorvalent
