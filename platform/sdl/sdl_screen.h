#pragma once

#include <SDL.h>

#include <string>

#include "platform/base/framebuffer.h"
#include "platform/sdl/key_strip.h"
#include "platform/sdl/present_path.h"
#include "platform/sdl/present_state.h"
#include "platform/sdl/surface_presenter.h"
#include "platform/sdl/texture_presenter.h"
#include "platform/sdl/window_layout.h"
#include "platform/sdl/window_readback.h"

namespace quorvalent {

// The game's window and what it shows: the framebuffer scaled into it. Only
// what changed since the last present is converted and sent; exposes,
// resizes, fullscreen and a lost device draw everything again, laid out from
// the drawable's size at that moment.
class SdlScreen {
 public:
  explicit SdlScreen(PresentPath path) : path_(path) {}
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;
  ~SdlScreen() { close(); }

  // Creates the window, once; on failure returns false with the reason.
  bool open(std::string& error);
  void close();
  // The display is gone: the window and what draws in it are dropped
  // without asking SDL to destroy them, which would wait for ever for a
  // server that is not there.
  void abandon();
  bool isOpen() const { return window_ != nullptr; }
  SDL_Window* window() const { return window_; }

  // Shows what changed in the framebuffer, or everything after redrawAll().
  void present(const FrameBuffer& fb);
  void redrawAll() { state_.redraw = true; }
  // The render device was lost, and its textures with it; false with the
  // reason when they cannot be made again.
  bool deviceReset(std::string& error) { return texture_.deviceReset(state_, error); }
  void toggleFullscreen();

  // The strip of keys and settings beside the picture: what it shows, and
  // whether it is shown (only with hints to show). Set before open() to
  // plan the window with it.
  void setHints(KeyHints hints) { strip_.setHints(std::move(hints)); }
  void showScreen(ScreenKind kind) { strip_.setScreen(kind); }
  void showClosing() { strip_.showClosing(); }
  void setSettings(const Settings& settings);
  bool stripShown() const { return settings_.hints && strip_.hasHints(); }
  // What a click at a point of the window (in its own coordinates) chooses
  // on the strip.
  StripChoice choiceAt(int x, int y);
  // Sized again for the settings' scale and strip; not while fullscreen.
  void fitWindow();
  bool fullscreen() const;

  PresentCounts counts() const { return state_.counts; }
  // "window surface", or the renderer's name.
  std::string pathName() const;
  // What the window shows now, as 0xAARRGGBB pixels of the drawable.
  WindowSnapshot snapshot();

 private:
  // False, and the window asked to shrink, while it is larger than the
  // largest display.
  bool sizeAllowed();

  // The usable area of the window's display.
  PixelRect usableArea() const;
  KeyStrip* shownStrip() { return stripShown() ? &strip_ : nullptr; }

  PresentPath path_;
  KeyStrip strip_;
  Settings settings_;
  SDL_Window* window_ = nullptr;
  int maxWidth_ = kScreenWidth;  // the largest window shown, in window coordinates
  int maxHeight_ = kScreenHeight;
  bool covering_ = false;  // made to cover the display, without a window manager
  SDL_Rect windowed_{};    // where it was before
  PresentState state_;
  SurfacePresenter surface_;
  TexturePresenter texture_;  // open on the texture path only
};

}  // namespace quorvalent
