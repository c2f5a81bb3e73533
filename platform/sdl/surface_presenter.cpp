/*
 * Converts the changed parts of the frame on the CPU and writes them into the window's own SDL
 * surface. present() takes the changes from the shared PresentState and either writes scaled
 * rectangles directly or, below 1x and on pixel formats that are not 4 bytes wide, has SDL stretch
 * a full-size staging copy. The colours in surfacePixels_ are mapped for the remembered surface's
 * format, so they are rebuilt before drawing in a new one. snapshot() reads that same surface
 * back.
 */
#include "platform/sdl/surface_presenter.h"

#include "platform/base/frame_pixels.h"
#include "platform/sdl/window_layout.h"

namespace quorvalent {
namespace {

// The whole-number scale of a layout, 0 below 1x.
int scaleOf(const PixelRect& r) {
  // A 1280 wide picture gives 2; a 500 wide one gives 0, which sends present() through the staging
  // surface.
  return r.w >= kScreenWidth && r.w % kScreenWidth == 0 ? r.w / kScreenWidth : 0;
}

}  // namespace

// Only staging_ is freed, since SDL owns the window's surface. With surface_ null, the next
// present() takes whatever surface it gets as new.
void SurfacePresenter::close() {
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  surface_ = nullptr;
  surfaceMemory_ = nullptr;
}

void SurfacePresenter::present(SDL_Window* window, const FrameBuffer& fb, PresentState& state,
                               KeyStrip* strip) {
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  // Leaves state untouched, so the changes are still due at the next call.
  if (surface == nullptr) return;
  // A new surface (after a resize) holds nothing yet; the old one still
  // holds what was sent, and an expose only sends it again.
  bool fresh = surface != surface_ || surface->pixels != surfaceMemory_ ||
               surface->w != surfaceWidth_ || surface->h != surfaceHeight_;
  if (fresh) {
    surface_ = surface;
    surfaceMemory_ = surface->pixels;
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
      surfacePixels_[i] = SDL_MapRGB(surface->format, kPalette[i].r, kPalette[i].g, kPalette[i].b);
    }
    state.changed.forget();
    state.redraw = true;
  }
  const ScreenLayout screen = layoutScreen(surface->w, surface->h, strip != nullptr);
  if (screen != layout_) {
    layout_ = screen;
    fresh = true;
    state.redraw = true;
  }
  const std::vector<PixelRect>& rects = state.changed.take(fb);
  // stripScale is above 0 only when layoutScreen() was told there is a strip, so strip is not null
  // wherever stripDue holds.
  const bool stripDue = screen.stripScale > 0 && (state.redraw || state.stripChanged);
  state.stripChanged = false;
  if (rects.empty() && !state.redraw && !stripDue) return;
  const PixelRect layout = screen.picture;
  const int scale = scaleOf(layout);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (fresh) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  sent_.clear();
  if (stripDue && surface->format->BytesPerPixel == 4) {
    drawStrip(strip->take(), screen, surface);
    sent_.push_back({screen.strip.x, screen.strip.y, screen.strip.w, screen.strip.h});
  }
  if (scale >= 1 && surface->format->BytesPerPixel == 4) {
    for (const PixelRect& r : rects) {
      // With the picture at (40, 0) and scale 2, a rectangle at (10, 20) sized 8x16 lands at (60,
      // 40) sized 16x32.
      const SDL_Rect target{layout.x + r.x * scale, layout.y + r.y * scale, r.w * scale,
                            r.h * scale};
      convertScaled(
          fb, r, surfacePixels_, scale,
          static_cast<uint8_t*>(surface->pixels) + target.y * surface->pitch + target.x * 4,
          surface->pitch);
      sent_.push_back(target);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (state.redraw) {
      SDL_UpdateWindowSurface(window);
    } else {
      // sent_ is not empty here: without a redraw, only a changed rectangle or a due strip gets
      // past the early return, and both were added above.
      SDL_UpdateWindowSurfaceRects(window, sent_.data(), static_cast<int>(sent_.size()));
    }
  } else {
    // Below 1x, or an odd pixel format: SDL scales the whole picture.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (staging_ == nullptr) {
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, kScreenWidth, kScreenHeight, 32,
                                                SDL_PIXELFORMAT_ARGB8888);
      if (staging_ == nullptr) return;
    }
    convertFrame(fb, staging_->pixels, staging_->pitch);
    SDL_Rect target{layout.x, layout.y, layout.w, layout.h};
    SDL_BlitScaled(staging_, nullptr, surface, &target);
    SDL_UpdateWindowSurface(window);
  }
  if (!rects.empty()) ++state.counts.uploads;
  if (!rects.empty() || state.redraw) ++state.counts.presents;
  state.redraw = false;
}

void SurfacePresenter::drawStrip(const std::vector<uint8_t>& pixels, const ScreenLayout& screen,
                                 SDL_Surface* surface) const {
  const int k = screen.stripScale;
  for (int y = 0; y < kScreenHeight; ++y) {
    const uint8_t* in = pixels.data() + static_cast<std::size_t>(y) * kStripWidth;
    for (int dy = 0; dy < k; ++dy) {
      // Found anew from the pitch for each output row, since a surface's rows may be longer than
      // its pixels. With k = 2, strip row 3 fills rows 6 and 7, counted from strip.y.
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                              (screen.strip.y + y * k + dy) * surface->pitch) +
                  screen.strip.x;
      for (int x = 0; x < kStripWidth; ++x) {
        for (int dx = 0; dx < k; ++dx) *out++ = surfacePixels_[in[x] & 15];
      }
    }
  }
}

WindowSnapshot SurfacePresenter::snapshot(SDL_Window* window) const {
  WindowSnapshot shot;
  // A resize can make SDL replace the window's surface, so the pointers are compared before
  // surface_ is read.
  if (surface_ == nullptr || window == nullptr || SDL_GetWindowSurface(window) != surface_) {
    return shot;
  }
  shot.width = surface_->w;
  shot.height = surface_->h;
  shot.argb.resize(static_cast<std::size_t>(shot.width) * shot.height);
  if (SDL_ConvertPixels(shot.width, shot.height, surface_->format->format, surface_->pixels,
                        surface_->pitch, SDL_PIXELFORMAT_ARGB8888, shot.argb.data(),
                        shot.width * 4) != 0) {
    return {};
  }
  for (uint32_t& p : shot.argb) p |= 0xFF000000u;  // the window's pixels have no alpha
  return shot;
}

}  // namespace quorvalent
