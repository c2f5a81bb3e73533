/*
 * Fits the 640x480 screen into an area with integer arithmetic, both for the window on the desktop
 * and for the picture inside a drawable.
 */
#include "platform/sdl/window_layout.h"

#include <algorithm>

#include "platform/base/framebuffer.h"

namespace quorvalent {

WindowPlan planWindow(PixelRect usable) {
  // A usable area of 1920x1040 gives min(3, 2) = 2: a 1280x960 window, 320 in and 40 down.
  const int scale = std::min(usable.w / kScreenWidth, usable.h / kScreenHeight);
  if (scale < 1 && usable.w > 0 && usable.h > 0) {
    const PixelRect r = letterbox(usable.w, usable.h);
    if (r.w > 0 && r.h > 0) return {0, {usable.x + r.x, usable.y + r.y, r.w, r.h}};
  }
  // An area without width or height still gets a 1x window, placed at its corner.
  const int whole = std::max(1, scale);
  const int w = kScreenWidth * whole;
  const int h = kScreenHeight * whole;
  return {whole,
          {usable.x + std::max(0, (usable.w - w) / 2), usable.y + std::max(0, (usable.h - h) / 2),
           w, h}};
}

PixelRect letterbox(int drawable_w, int drawable_h) {
  int w = 0;
  int h = 0;
  const int scale = std::min(drawable_w / kScreenWidth, drawable_h / kScreenHeight);
  if (scale >= 1) {
    w = kScreenWidth * scale;
    h = kScreenHeight * scale;
  } else if (drawable_w * kScreenHeight <= drawable_h * kScreenWidth) {
    // Width is the limit here: 600x460 gives 600x450, 5 rows down.
    w = std::max(0, drawable_w);
    h = w * kScreenHeight / kScreenWidth;
  } else {
    h = std::max(0, drawable_h);
    w = h * kScreenWidth / kScreenHeight;
  }
  return {(drawable_w - w) / 2, (drawable_h - h) / 2, w, h};
}

}  // namespace quorvalent
