#pragma once

#include <SDL.h>

#include <vector>

#include "platform/base/framebuffer.h"
#include "platform/sdl/key_strip.h"
#include "platform/sdl/present_state.h"
#include "platform/sdl/window_layout.h"
#include "platform/sdl/window_readback.h"

namespace quorvalent {

// The picture through the window's own surface (X11's shared memory, no GL):
// what changed, scaled on the CPU, sent as rectangles.
class SurfacePresenter {
 public:
  SurfacePresenter() = default;
  SurfacePresenter(const SurfacePresenter&) = delete;
  SurfacePresenter& operator=(const SurfacePresenter&) = delete;
  ~SurfacePresenter() { close(); }

  // With a strip, it is drawn beside the picture where there is room.
  void present(SDL_Window* window, const FrameBuffer& fb, PresentState& state, KeyStrip* strip);
  // What the surface holds, which is exactly what was sent.
  WindowSnapshot snapshot(SDL_Window* window) const;
  // The window goes, and its surface with it.
  void close();

 private:
  void drawStrip(const std::vector<uint8_t>& pixels, const ScreenLayout& screen,
                 SDL_Surface* surface) const;
  SDL_Surface* surface_ = nullptr;  // the window's, as last drawn in
  void* surfaceMemory_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  PixelTable surfacePixels_{};
  SDL_Surface* staging_ = nullptr;  // the whole screen, for sizes below 1x
  std::vector<SDL_Rect> sent_;
  ScreenLayout layout_;  // as last drawn
};

}  // namespace quorvalent
