#include "platform/sdl/sdl_screen.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "platform/sdl/window_layout.h"
#include "platform/sdl/window_manager.h"

namespace quorvalent {
namespace {

constexpr const char* kTitle = "Quorvalent Tennis";
// A whole picture sent through the window surface costs at most this much of
// our own work, or the GPU path is taken.
constexpr double kSurfaceBudget_ms = 8.0;

std::string sdlError(const char* what) {
  std::string message = what;
  message += ": ";
  message += SDL_GetError();
  return message;
}

// A renderer that may be SDL's OpenGL one needs a window made for it, or SDL
// makes the window again.
bool rendererMayUseGl() {
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return hint == nullptr || SDL_strncasecmp(hint, "opengl", 6) == 0;
}

double threadCpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The whole-number scale of a layout, 0 below 1x.
int scaleOf(const PixelRect& r) {
  return r.w >= kScreenWidth && r.w % kScreenWidth == 0 ? r.w / kScreenWidth : 0;
}

}  // namespace

PresentPath SdlScreen::choosePath(int scale) const {
  if (path_ != PresentPath::kChoose) return path_;
  // Asked for a renderer by name: give it one.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) return PresentPath::kTexture;
  // SDL's own switch between its software and GPU framebuffers, read from the
  // environment (open() sets the hint itself).
  if (const char* asked = std::getenv("SDL_FRAMEBUFFER_ACCELERATION")) {
    const bool software = SDL_strcmp(asked, "0") == 0 || SDL_strcasecmp(asked, "false") == 0 ||
                          SDL_strcasecmp(asked, "software") == 0;
    return software ? PresentPath::kWindowSurface : PresentPath::kTexture;
  }
  // At 1x a texture needs every pixel converted just the same, and brings in a
  // GL driver besides.
  if (scale <= 1) return PresentPath::kWindowSurface;
  // Our part of a whole picture at the window's scale, timed on one band of
  // rows: the rest is a copy into shared memory. Timed in this thread's CPU
  // time, the fastest of a few tries, so that a busy machine (time spent
  // waiting for a core) does not pass for a slow one.
  FrameBuffer fb;
  const int bandRows = ChangedArea::kTile;
  std::vector<uint32_t> band(static_cast<std::size_t>(kScreenWidth) * scale * bandRows * scale);
  double band_ms = std::numeric_limits<double>::infinity();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const double start_ms = threadCpu_ms();
    convertScaled(fb, {0, 0, kScreenWidth, bandRows}, argbTable(), scale, band.data(),
                  kScreenWidth * scale * 4);
    band_ms = std::min(band_ms, threadCpu_ms() - start_ms);
  }
  return band_ms * (kScreenHeight / bandRows) <= kSurfaceBudget_ms ? PresentPath::kWindowSurface
                                                                   : PresentPath::kTexture;
}

bool SdlScreen::open(std::string& error) {
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const WindowPlan plan = planWindow({usable.x, usable.y, usable.w, usable.h});
  path_ = choosePath(plan.scale);
  // A window may stand out past the display, but not by gigabytes of pixels.
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    maxWidth_ = std::max(maxWidth_, 2 * bounds.w);
    maxHeight_ = std::max(maxHeight_, 2 * bounds.h);
  }
  // The window surface is X11's shared memory, not a texture of SDL's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  const bool gl = path_ == PresentPath::kTexture && rendererMayUseGl();
  window_ = SDL_CreateWindow(kTitle, plan.rect.x, plan.rect.y, plan.rect.w, plan.rect.h,
                             flags | (gl ? SDL_WINDOW_OPENGL : 0));
  if (window_ == nullptr && gl) {
    window_ = SDL_CreateWindow(kTitle, plan.rect.x, plan.rect.y, plan.rect.w, plan.rect.h, flags);
  }
  if (window_ == nullptr) {
    error = sdlError("cannot open the game's window");
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
  if (path_ == PresentPath::kTexture && !openRenderer(error)) {
    close();
    return false;
  }
  changed_.forget();
  redraw_ = true;
  return true;
}

bool SdlScreen::openRenderer(std::string& error) {
  // No vsync: a poll inside a frame must not wait for the display.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = sdlError("cannot draw in the game's window");
    return false;
  }
  return createTexture(error);
}

bool SdlScreen::createTexture(std::string& error) {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    error = sdlError("cannot make the screen's texture");
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  changed_.forget();
  redraw_ = true;
  return true;
}

void SdlScreen::close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (staging_ != nullptr) SDL_FreeSurface(staging_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);  // and its surface
  texture_ = nullptr;
  renderer_ = nullptr;
  staging_ = nullptr;
  surface_ = nullptr;
  surfaceMemory_ = nullptr;
  window_ = nullptr;
}

bool SdlScreen::deviceReset(std::string& error) {
  // Every texture is gone with the device: make ours again.
  if (renderer_ == nullptr) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  return createTexture(error);
}

void SdlScreen::toggleFullscreen() {
  redraw_ = true;
  if (covering_) {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    covering_ = false;
    return;
  }
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (fullscreen || windowManagerRuns(window_)) {
    SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // With nothing to make it fullscreen, SDL would wait 100 ms for a window
  // manager at each toggle and then lay out for a size the window never got:
  // the window covers the display itself instead.
  SDL_Rect display{};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) return;
  SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
  SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  covering_ = true;
}

bool SdlScreen::sizeAllowed() {
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  if (w <= maxWidth_ && h <= maxHeight_) return true;
  // A window made larger than that is brought back rather than given a
  // drawable of gigabytes.
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
    SDL_SetWindowSize(window_, std::min(w, maxWidth_), std::min(h, maxHeight_));
  }
  redraw_ = true;
  return false;
}

void SdlScreen::present(const FrameBuffer& fb) {
  if (window_ == nullptr || !sizeAllowed()) return;
  if (renderer_ != nullptr) {
    presentToTexture(fb);
  } else {
    presentToSurface(fb);
  }
}

void SdlScreen::presentToSurface(const FrameBuffer& fb) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  // A new surface (after a resize) holds nothing yet; the old one still
  // holds what was sent, and an expose only sends it again.
  const bool fresh = surface != surface_ || surface->pixels != surfaceMemory_ ||
                     surface->w != surfaceWidth_ || surface->h != surfaceHeight_;
  if (fresh) {
    surface_ = surface;
    surfaceMemory_ = surface->pixels;
    surfaceWidth_ = surface->w;
    surfaceHeight_ = surface->h;
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
      surfacePixels_[i] = SDL_MapRGB(surface->format, kPalette[i].r, kPalette[i].g, kPalette[i].b);
    }
    changed_.forget();
    redraw_ = true;
  }
  const std::vector<PixelRect>& rects = changed_.take(fb);
  if (rects.empty() && !redraw_) return;
  const PixelRect layout = letterbox(surface->w, surface->h);
  const int scale = scaleOf(layout);
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  if (fresh) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  if (scale >= 1 && surface->format->BytesPerPixel == 4) {
    sent_.clear();
    for (const PixelRect& r : rects) {
      const SDL_Rect target{layout.x + r.x * scale, layout.y + r.y * scale, r.w * scale,
                            r.h * scale};
      convertScaled(
          fb, r, surfacePixels_, scale,
          static_cast<uint8_t*>(surface->pixels) + target.y * surface->pitch + target.x * 4,
          surface->pitch);
      sent_.push_back(target);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (redraw_) {
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_UpdateWindowSurfaceRects(window_, sent_.data(), static_cast<int>(sent_.size()));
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
    SDL_UpdateWindowSurface(window_);
  }
  if (!rects.empty()) ++counts_.uploads;
  ++counts_.presents;
  redraw_ = false;
}

void SdlScreen::presentToTexture(const FrameBuffer& fb) {
  const std::vector<PixelRect>& rects = changed_.take(fb);
  if (rects.empty() && !redraw_) return;
  for (const PixelRect& r : rects) {
    const SDL_Rect area{r.x, r.y, r.w, r.h};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) {
      changed_.forget();
      return;
    }
    convertScaled(fb, r, argbTable(), 1, pixels, pitch);
    SDL_UnlockTexture(texture_);
  }
  drawTexture();
  SDL_RenderPresent(renderer_);
  if (!rects.empty()) ++counts_.uploads;
  ++counts_.presents;
  redraw_ = false;
}

void SdlScreen::drawTexture() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const PixelRect r = letterbox(w, h);
  const SDL_Rect target{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
}

std::string SdlScreen::pathName() const {
  if (window_ == nullptr) return "";
  SDL_RendererInfo info{};
  if (renderer_ == nullptr) return "window surface";
  if (SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
  return "renderer";
}

SdlScreen::Snapshot SdlScreen::snapshot() {
  Snapshot shot;
  if (renderer_ != nullptr) {
    // What the texture holds, drawn the way every present draws it.
    drawTexture();
    SDL_GetRendererOutputSize(renderer_, &shot.width, &shot.height);
    shot.argb.resize(static_cast<std::size_t>(shot.width) * shot.height);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot.argb.data(),
                             shot.width * 4) != 0) {
      shot = {};
    }
    SDL_RenderPresent(renderer_);
    return shot;
  }
  // The window surface holds exactly what was sent.
  if (surface_ == nullptr || window_ == nullptr || SDL_GetWindowSurface(window_) != surface_) {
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
