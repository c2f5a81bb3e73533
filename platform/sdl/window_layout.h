#pragma once

#include "platform/base/pixel_rect.h"

namespace quorvalent {

struct WindowPlan {
  int scale = 1;   // 0: below 1x
  PixelRect rect;  // where the window's inside goes on the desktop
};

// The window for a desktop's usable area: the largest whole multiple of
// 640x480 that fits, centred; on an area smaller than 640x480, the largest
// 4:3 rectangle that fits, so that none of the window is off the display.
WindowPlan planWindow(PixelRect usable);

// Where the screen goes in a drawable of the given size: the largest whole
// scale that fits, centred, black bars around. A drawable smaller than
// 640x480 gets the largest 4:3 rectangle that fits.
PixelRect letterbox(int drawable_w, int drawable_h);

}  // namespace quorvalent
