#include "platform/sdl/sdl_screen.h"

#include "platform/sdl/frame_pixels.h"
#include "platform/sdl/window_layout.h"

namespace quorvalent {
namespace {

constexpr const char* kTitle = "Quorvalent Tennis";

std::string sdlError(const char* what) {
  std::string message = what;
  message += ": ";
  message += SDL_GetError();
  return message;
}

}  // namespace

bool SdlScreen::open(std::string& error) {
  SDL_Rect usable{0, 0, kScreenWidth, kScreenHeight};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  const WindowPlan plan = planWindow({usable.x, usable.y, usable.w, usable.h});
  window_ = SDL_CreateWindow(kTitle, plan.rect.x, plan.rect.y, plan.rect.w, plan.rect.h,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (window_ == nullptr) {
    error = sdlError("cannot open the game's window");
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kScreenWidth / 2, kScreenHeight / 2);
  // No vsync: a poll inside a frame must not wait for the display.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    error = sdlError("cannot draw in the game's window");
    close();
    return false;
  }
  if (!createTexture(error)) {
    close();
    return false;
  }
  // Black at once rather than whatever the window held.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
  return true;
}

bool SdlScreen::createTexture(std::string& error) {
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               kScreenWidth, kScreenHeight);
  if (texture_ == nullptr) {
    error = sdlError("cannot make the screen's texture");
    return false;
  }
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  uploaded_ = false;
  redraw_ = true;
  return true;
}

void SdlScreen::close() {
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
}

bool SdlScreen::deviceReset(std::string& error) {
  // Every texture is gone with the device: make ours again.
  if (renderer_ == nullptr) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  return createTexture(error);
}

void SdlScreen::toggleFullscreen() {
  const bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  redraw_ = true;
}

void SdlScreen::present(const FrameBuffer& fb) {
  if (renderer_ == nullptr) return;
  const bool changed = !uploaded_ || fb.generation() != uploadedGeneration_;
  if (!changed && !redraw_) return;
  if (changed) upload(fb);
  draw();
  SDL_RenderPresent(renderer_);
  ++counts_.presents;
  redraw_ = false;
}

void SdlScreen::upload(const FrameBuffer& fb) {
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  convertFrame(fb, pixels, pitch);
  SDL_UnlockTexture(texture_);
  uploaded_ = true;
  uploadedGeneration_ = fb.generation();
  ++counts_.uploads;
}

void SdlScreen::draw() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  int w = 0;
  int h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const PixelRect r = letterbox(w, h);
  const SDL_Rect target{r.x, r.y, r.w, r.h};
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
}

std::string SdlScreen::rendererName() const {
  SDL_RendererInfo info{};
  if (renderer_ != nullptr && SDL_GetRendererInfo(renderer_, &info) == 0) return info.name;
  return "";
}

SdlScreen::Snapshot SdlScreen::snapshot() {
  Snapshot shot;
  if (renderer_ == nullptr) return shot;
  draw();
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
