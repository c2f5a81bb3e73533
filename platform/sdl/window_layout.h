#pragma once

#include "platform/base/pixel_rect.h"

namespace quorvalent {

// The strip of keys beside the picture, at 1x: 48 columns of the 8x16
// console font, as tall as the screen.
inline constexpr int kStripWidth = 384;

struct WindowPlan {
  int scale = 1;   // 0: below 1x
  PixelRect rect;  // where the window's inside goes on the desktop
};

// The window for a desktop's usable area: the largest whole multiple of
// 640x480 that fits, centred; on an area smaller than 640x480, the largest
// 4:3 rectangle that fits, so that none of the window is off the display.
// With the strip, the window is that much wider (the strip at the largest
// whole scale up to the picture's that fits), at the largest scale that
// leaves room for it. A scale asked for (1 or more) is taken when it fits.
WindowPlan planWindow(PixelRect usable, bool strip = false, int scale = 0);

// Where the screen goes in a drawable of the given size: the largest whole
// scale that fits, centred, black bars around. A drawable smaller than
// 640x480 gets the largest 4:3 rectangle that fits.
PixelRect letterbox(int drawable_w, int drawable_h);

// The picture and the strip in a drawable: both at whole scales, the strip
// to the right of the picture, the two centred together. Without room for
// both at 1x or more (or without the strip) the picture alone, letterboxed,
// and stripScale 0.
struct ScreenLayout {
  PixelRect picture;
  PixelRect strip;
  int stripScale = 0;

  friend constexpr bool operator==(const ScreenLayout&, const ScreenLayout&) = default;
};
ScreenLayout layoutScreen(int drawable_w, int drawable_h, bool strip);

}  // namespace quorvalent
