/*
 * Uploads the changed rectangles of the frame, unscaled, into a streaming texture and lets an SDL
 * renderer stretch it into the window. open() must succeed before anything is drawn, because
 * present() and snapshot() use the renderer and texture unchecked. A present() with something to
 * show redraws the whole window through drawTexture(), which snapshot() shares, so both have the
 * same layout. A new texture holds no picture, so createTexture() marks the screen in the shared
 * PresentState as due again.
 */
#include "platform/sdl/texture_presenter.h"

#include "platform/base/frame_pixels.h"
#include "platform/sdl/sdl_error.h"
#include "platform/sdl/window_layout.h"

namespace quorvalent {

bool TexturePresenter::open(SDL_Window* window, PresentState& state, std::string& error) {
  // No vsync: a poll inside a frame must not wait for the display.
  renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = sdlError("cannot draw in the game's window");
    return false;
  }
  return createTexture(state, error);
}

bool TexturePresenter::createTexture(PresentState& state, std::string& error) {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    error = sdlError("cannot make the screen's texture");
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  state.changed.forget();
  state.redraw = true;
  return true;
}

// Textures go before the renderer: SDL_DestroyRenderer frees the textures made with it, and
// destroying one afterwards would touch freed memory.
void TexturePresenter::close() {
  if (stripTexture_ != nullptr) SDL_DestroyTexture(stripTexture_);
  stripTexture_ = nullptr;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
}

bool TexturePresenter::deviceReset(PresentState& state, std::string& error) {
  // Every texture is gone with the device: make ours again.
  if (renderer_ == nullptr) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (stripTexture_ != nullptr) SDL_DestroyTexture(stripTexture_);
  stripTexture_ = nullptr;
  // The strip gets another try: with its texture null, the next present() that is given a strip
  // finds it due.
  stripFailed_ = false;
  return createTexture(state, error);
}

void TexturePresenter::present(const FrameBuffer& fb, PresentState& state, KeyStrip* strip) {
  const std::vector<PixelRect>& rects = state.changed.take(fb);
  const bool stripDue =
      strip != nullptr && !stripFailed_ && (strip->changed() || stripTexture_ == nullptr);
  // stripChanged alone also forces a redraw, as when strip is now null: there is nothing to
  // upload, but the layout differs.
  const bool shown = stripDue || state.stripChanged;
  state.stripChanged = false;
  if (rects.empty() && !state.redraw && !shown) return;
  if (stripDue) updateStrip(*strip);
  for (const PixelRect& r : rects) {
    const SDL_Rect area{r.x, r.y, r.w, r.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) {
      // The changes were taken from state but not all of them reached the texture, so the record
      // of what was sent is dropped. redraw stays as it was.
      state.changed.forget();
      return;
    }
    convertScaled(fb, r, argbTable(), 1, pixels, pitch);
    SDL_UnlockTexture(texture_);
  }
  drawTexture(strip);
  SDL_RenderPresent(renderer_);
  if (!rects.empty()) ++state.counts.uploads;
  if (!rects.empty() || state.redraw) ++state.counts.presents;
  state.redraw = false;
}

void TexturePresenter::updateStrip(KeyStrip& strip) {
  if (stripTexture_ == nullptr) {
    stripTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, kStripWidth, kScreenHeight);
    if (stripTexture_ == nullptr) {
      // A null stripTexture_ makes the strip due, so without this flag every present() given a
      // strip would try again and redraw the window.
      stripFailed_ = true;  // the picture goes on without it
      return;
    }
    SDL_SetTextureScaleMode(stripTexture_, SDL_ScaleModeNearest);
  }
  const std::vector<uint8_t>& pixels = strip.take();
  void* out = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(stripTexture_, nullptr, &out, &pitch) != 0) return;
  const PixelTable& argb = argbTable();
  for (int y = 0; y < kScreenHeight; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) + y * pitch);
    for (int x = 0; x < kStripWidth; ++x) {
      row[x] = argb[pixels[static_cast<std::size_t>(y) * kStripWidth + x] & 15];
    }
  }
  SDL_UnlockTexture(stripTexture_);
}

void TexturePresenter::drawTexture(KeyStrip* strip) {
  // The back buffer's content is undefined after SDL_RenderPresent, so bars, picture and strip are
  // all drawn each time.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const ScreenLayout screen = layoutScreen(w, h, strip != nullptr);
  const PixelRect& r = screen.picture;
  const SDL_Rect target{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  // Without a texture the strip's place stays black, since the layout goes by the strip pointer
  // alone.
  if (screen.stripScale > 0 && stripTexture_ != nullptr) {
    const SDL_Rect beside{screen.strip.x, screen.strip.y, screen.strip.w, screen.strip.h};
    SDL_RenderCopy(renderer_, stripTexture_, nullptr, &beside);
  }
}

std::string TexturePresenter::name() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
  return "renderer";
}

// Draws what was last uploaded, without taking new changes, and reads it before SDL_RenderPresent,
// after which the back buffer can no longer be relied on.
WindowSnapshot TexturePresenter::snapshot(KeyStrip* strip) {
  WindowSnapshot shot;
  drawTexture(strip);
  SDL_GetRendererOutputSize(renderer_, &shot.width, &shot.height);
  shot.argb.resize(static_cast<std::size_t>(shot.width) * shot.height);
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.argb.data(),
                           shot.width * 4) != 0) {
    shot = {};
  }
  SDL_RenderPresent(renderer_);
  return shot;
}

}  // namespace quorvalent
