/*
 * Works out in integer arithmetic where the picture and the strip go, both for the window on the
 * desktop and inside a drawable. With a strip, planWindow() and layoutScreen() ask
 * stripScaleBeside() how large it can be next to a given picture scale, and fall back to the
 * picture alone. Nothing is stored, so equal sizes give equal layouts and a presenter can ask at
 * each draw.
 */
#include "platform/sdl/window_layout.h"

#include <algorithm>

#include "platform/base/framebuffer.h"

namespace quorvalent {
namespace {

// The strip's largest scale up to the picture's that fits beside it; 0 for none.
int stripScaleBeside(int scale, int w, int h) {
  // For scale 2 in 1800x1000, k = 2 needs 1280 + 768 = 2048 columns, too many; k = 1 needs 1664
  // and is returned.
  for (int k = scale; k >= 1; --k) {
    if (kScreenWidth * scale + kStripWidth * k <= w && kScreenHeight * k <= h) return k;
  }
  return 0;
}

PixelRect centred(PixelRect usable, int w, int h) {
  return {usable.x + std::max(0, (usable.w - w) / 2), usable.y + std::max(0, (usable.h - h) / 2), w,
          h};
}

}  // namespace

WindowPlan planWindow(PixelRect usable, bool strip, int scale) {
  const int fits = std::min(usable.w / kScreenWidth, usable.h / kScreenHeight);
  if (strip) {
    if (scale >= 1) {
      if (const int k = stripScaleBeside(scale, usable.w, usable.h); k > 0) {
        return {scale,
                centred(usable, kScreenWidth * scale + kStripWidth * k, kScreenHeight * scale)};
      }
    }
    // A smaller picture can make room for the strip: 1300x1000 fits 2x alone, but 1280 + 384 is
    // too wide, so 1x is chosen with a 1024 wide window.
    for (int s = fits; s >= 1; --s) {
      if (const int k = stripScaleBeside(s, usable.w, usable.h); k > 0) {
        return {s, centred(usable, kScreenWidth * s + kStripWidth * k, kScreenHeight * s)};
      }
    }
    // No room for it: the picture alone, as without it.
  }
  if (scale >= 1 && scale <= fits) {
    return {scale, centred(usable, kScreenWidth * scale, kScreenHeight * scale)};
  }
  if (fits < 1 && usable.w > 0 && usable.h > 0) {
    const PixelRect r = letterbox(usable.w, usable.h);
    // An area 1 wide and 100 high gives height 0, so it falls through to the 1x window below.
    if (r.w > 0 && r.h > 0) return {0, {usable.x + r.x, usable.y + r.y, r.w, r.h}};
  }
  const int whole = std::max(1, fits);
  return {whole, centred(usable, kScreenWidth * whole, kScreenHeight * whole)};
}

PixelRect letterbox(int drawable_w, int drawable_h) {
  int w = 0;
  int h = 0;
  const int scale = std::min(drawable_w / kScreenWidth, drawable_h / kScreenHeight);
  if (scale >= 1) {
    w = kScreenWidth * scale;
    h = kScreenHeight * scale;
  } else if (drawable_w * kScreenHeight <= drawable_h * kScreenWidth) {
    // The width is the limit: 600x500 gives 600x450, with bars 25 high above and below.
    w = std::max(0, drawable_w);
    h = w * kScreenHeight / kScreenWidth;
  } else {
    h = std::max(0, drawable_h);
    w = h * kScreenWidth / kScreenHeight;
  }
  return {(drawable_w - w) / 2, (drawable_h - h) / 2, w, h};
}

ScreenLayout layoutScreen(int drawable_w, int drawable_h, bool strip) {
  if (strip) {
    for (int s = std::min(drawable_w / kScreenWidth, drawable_h / kScreenHeight); s >= 1; --s) {
      const int k = stripScaleBeside(s, drawable_w, drawable_h);
      if (k == 0) continue;
      const int w = kScreenWidth * s + kStripWidth * k;
      const int x = (drawable_w - w) / 2;
      const int y = (drawable_h - kScreenHeight * s) / 2;
      return {{x, y, kScreenWidth * s, kScreenHeight * s},
              {x + kScreenWidth * s, y, kStripWidth * k, kScreenHeight * k},
              k};
    }
  }
  return {letterbox(drawable_w, drawable_h), {}, 0};
}

}  // namespace quorvalent
