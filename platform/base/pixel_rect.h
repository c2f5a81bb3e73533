#pragma once

namespace quorvalent {

// A rectangle of pixels: on the screen, in a drawable or on the desktop.
struct PixelRect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;

  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace quorvalent
