#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/framebuffer.h"
#include "platform/sdl/changed_area.h"
#include "platform/sdl/frame_pixels.h"
#include "platform/sdl/present_path.h"

namespace quorvalent {

// The game's window and what it shows: the framebuffer scaled into it. Only
// what changed since the last present is converted and sent; exposes,
// resizes, fullscreen and a lost device draw everything again, laid out from
// the drawable's size at that moment.
class SdlScreen {
 public:
  struct Counts {
    uint64_t uploads = 0;   // presents that converted and sent changed pixels
    uint64_t presents = 0;  // times the window was redrawn
  };
  struct Snapshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
  };

  explicit SdlScreen(PresentPath path) : path_(path) {}
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;
  ~SdlScreen() { close(); }

  // Creates the window, once; on failure returns false with the reason.
  bool open(std::string& error);
  void close();
  bool isOpen() const { return window_ != nullptr; }

  // Shows what changed in the framebuffer, or everything after redrawAll().
  void present(const FrameBuffer& fb);
  void redrawAll() { redraw_ = true; }
  // The render device was lost, and its textures with it; false with the
  // reason when they cannot be made again.
  bool deviceReset(std::string& error);
  void toggleFullscreen();

  Counts counts() const { return counts_; }
  // "window surface", or the renderer's name.
  std::string pathName() const;
  // What the window shows now, as 0xAARRGGBB pixels of the drawable.
  Snapshot snapshot();

 private:
  PresentPath choosePath(int scale) const;
  bool openRenderer(std::string& error);
  bool createTexture(std::string& error);
  // False, and the window asked to shrink, while it is larger than twice
  // the largest display.
  bool sizeAllowed();
  void presentToSurface(const FrameBuffer& fb);
  void presentToTexture(const FrameBuffer& fb);
  void drawTexture();

  PresentPath path_;
  SDL_Window* window_ = nullptr;
  int maxWidth_ = kScreenWidth;  // the largest window shown, in window coordinates
  int maxHeight_ = kScreenHeight;
  bool covering_ = false;  // made to cover the display, without a window manager
  SDL_Rect windowed_{};    // where it was before
  ChangedArea changed_;
  bool redraw_ = true;
  Counts counts_;

  // The window surface path.
  SDL_Surface* surface_ = nullptr;  // the window's, as last drawn in
  void* surfaceMemory_ = nullptr;
  int surfaceWidth_ = 0;
  int surfaceHeight_ = 0;
  PixelTable surfacePixels_{};
  SDL_Surface* staging_ = nullptr;  // the whole screen, for sizes below 1x
  std::vector<SDL_Rect> sent_;

  // The texture path.
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
};

}  // namespace quorvalent
