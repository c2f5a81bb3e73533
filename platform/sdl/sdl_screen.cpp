#include "platform/sdl/sdl_screen.h"

#include <algorithm>

#include "platform/base/backend.h"
#include "platform/sdl/sdl_error.h"
#include "platform/sdl/window_layout.h"
#include "platform/sdl/window_manager.h"

namespace quorvalent {
namespace {

// A renderer that may be SDL's OpenGL one needs a window made for it, or SDL
// makes the window again.
bool rendererMayUseGl() {
  const char* hint = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  return hint == nullptr || SDL_strncasecmp(hint, "opengl", 6) == 0;
}

}  // namespace

PixelRect SdlScreen::usableArea() const {
  const int display = window_ == nullptr ? 0 : std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) SDL_GetDisplayBounds(display, &usable);
  return {usable.x, usable.y, usable.w, usable.h};
}

bool SdlScreen::open(std::string& error) {
  const WindowPlan plan = planWindow(usableArea(), stripShown(), settings_.scale);
  path_ = choosePresentPath(path_, plan.scale);
  // No larger than the largest display can show: the window's buffers
  // grow with it, and a window resized far past the display would take
  // hundreds of megabytes for pixels nobody sees.
  maxWidth_ = 0;
  maxHeight_ = 0;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) != 0) continue;
    maxWidth_ = std::max(maxWidth_, bounds.w);
    maxHeight_ = std::max(maxHeight_, bounds.h);
  }
  // SDL's offscreen driver (the tests') shows nothing, whatever its display
  // says: there a window may be as large as 4x.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr && SDL_strcasecmp(driver, "offscreen") == 0) {
    maxWidth_ = 4 * kScreenWidth;
    maxHeight_ = 4 * kScreenHeight;
  }
  if (maxWidth_ <= 0 || maxHeight_ <= 0) {
    maxWidth_ = std::max(kScreenWidth, plan.rect.w);
    maxHeight_ = std::max(kScreenHeight, plan.rect.h);
  }
  // The window surface is X11's shared memory, not a texture of SDL's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  const bool gl = path_ == PresentPath::kTexture && rendererMayUseGl();
  window_ = SDL_CreateWindow(kGameName, plan.rect.x, plan.rect.y, plan.rect.w, plan.rect.h,
                             flags | (gl ? SDL_WINDOW_OPENGL : 0));
  if (window_ == nullptr && gl) {
    window_ =
        SDL_CreateWindow(kGameName, plan.rect.x, plan.rect.y, plan.rect.w, plan.rect.h, flags);
  }
  if (window_ == nullptr) {
    error = sdlError("cannot open the game's window");
    return false;
  }
  SDL_SetWindowMinimumSize(window_, std::min(kScreenWidth / 2, plan.rect.w),
                           std::min(kScreenHeight / 2, plan.rect.h));
  if (path_ == PresentPath::kTexture && !texture_.open(window_, state_, error)) {
    close();
    return false;
  }
  state_.changed.forget();
  state_.redraw = true;
  return true;
}

void SdlScreen::close() {
  texture_.close();
  surface_.close();
  if (window_ != nullptr) SDL_DestroyWindow(window_);  // and its surface
  window_ = nullptr;
}

void SdlScreen::abandon() {
  texture_.abandon();
  surface_.close();
  window_ = nullptr;
}

void SdlScreen::toggleFullscreen() {
  state_.redraw = true;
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
  state_.redraw = true;
  return false;
}

void SdlScreen::present(const FrameBuffer& fb) {
  if (window_ == nullptr || !sizeAllowed()) return;
  if (stripShown() && strip_.changed()) state_.stripChanged = true;
  if (texture_.isOpen()) {
    texture_.present(fb, state_, shownStrip());
  } else {
    surface_.present(window_, fb, state_, shownStrip());
  }
}

void SdlScreen::setSettings(const Settings& settings) {
  const bool shown = stripShown();
  settings_ = settings;
  strip_.setSettings(settings);
  if (stripShown() != shown) state_.redraw = true;
}

bool SdlScreen::fullscreen() const {
  return covering_ ||
         (window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

void SdlScreen::fitWindow() {
  state_.redraw = true;
  if (window_ == nullptr || fullscreen()) return;
  const WindowPlan plan = planWindow(usableArea(), stripShown(), settings_.scale);
  // Placed as a new window would be, so that the wider one stays on the display.
  SDL_SetWindowSize(window_, plan.rect.w, plan.rect.h);
  SDL_SetWindowPosition(window_, plan.rect.x, plan.rect.y);
}

StripChoice SdlScreen::choiceAt(int x, int y) {
  if (window_ == nullptr || !stripShown()) return {};
  int window_w = 0;
  int window_h = 0;
  int drawable_w = 0;
  int drawable_h = 0;
  SDL_GetWindowSize(window_, &window_w, &window_h);
  if (texture_.isOpen()) {
    texture_.outputSize(drawable_w, drawable_h);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    drawable_w = surface->w;
    drawable_h = surface->h;
  }
  if (window_w <= 0 || window_h <= 0) return {};
  // From the window's points to the drawable's pixels (HiDPI differs).
  const int px = static_cast<int>(int64_t{x} * drawable_w / window_w);
  const int py = static_cast<int>(int64_t{y} * drawable_h / window_h);
  const ScreenLayout screen = layoutScreen(drawable_w, drawable_h, true);
  const PixelRect& r = screen.strip;
  if (screen.stripScale == 0 || px < r.x || py < r.y || px >= r.x + r.w || py >= r.y + r.h) {
    return {};
  }
  return strip_.choiceAt((px - r.x) / screen.stripScale, (py - r.y) / screen.stripScale);
}

std::string SdlScreen::pathName() const {
  if (window_ == nullptr) return "";
  if (!texture_.isOpen()) return "window surface";
  return texture_.name();
}

WindowSnapshot SdlScreen::snapshot() {
  if (texture_.isOpen()) return texture_.snapshot(shownStrip());
  return surface_.snapshot(window_);
}

}  // namespace quorvalent
