#include "platform/sdl/window_layout.h"

#include <algorithm>

#include "platform/base/framebuffer.h"

namespace quorvalent {

WindowPlan planWindow(PixelRect usable) {
  const int scale = std::max(1, std::min(usable.w / kScreenWidth, usable.h / kScreenHeight));
  const int w = kScreenWidth * scale;
  const int h = kScreenHeight * scale;
  return {scale,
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
    w = std::max(0, drawable_w);
    h = w * kScreenHeight / kScreenWidth;
  } else {
    h = std::max(0, drawable_h);
    w = h * kScreenWidth / kScreenHeight;
  }
  return {(drawable_w - w) / 2, (drawable_h - h) / 2, w, h};
}

}  // namespace quorvalent
