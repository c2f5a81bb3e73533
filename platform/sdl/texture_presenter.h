#pragma once

#include <SDL.h>

#include <string>

#include "platform/base/framebuffer.h"
#include "platform/sdl/key_strip.h"
#include "platform/sdl/present_state.h"
#include "platform/sdl/window_readback.h"

namespace quorvalent {

// The picture through an SDL renderer: what changed goes into a 640x480
// texture, which the GPU (where there is one) scales into the window.
class TexturePresenter {
 public:
  TexturePresenter() = default;
  TexturePresenter(const TexturePresenter&) = delete;
  TexturePresenter& operator=(const TexturePresenter&) = delete;
  ~TexturePresenter() { close(); }

  // A renderer for the window and the screen's texture; false with the reason.
  bool open(SDL_Window* window, PresentState& state, std::string& error);
  void close();
  // The display is gone: the renderer is dropped without a call to SDL,
  // which would wait for a server that is not there.
  void abandon() {
    renderer_ = nullptr;
    texture_ = nullptr;
  }
  bool isOpen() const { return renderer_ != nullptr; }
  // The render device was lost, and the texture with it: made again, or
  // false with the reason.
  bool deviceReset(PresentState& state, std::string& error);

  // With a strip, it is drawn beside the picture where there is room.
  void present(const FrameBuffer& fb, PresentState& state, KeyStrip* strip);
  void outputSize(int& w, int& h) const { SDL_GetRendererOutputSize(renderer_, &w, &h); }
  // The renderer's name.
  std::string name() const;
  // What the texture holds, drawn the way every present draws it.
  WindowSnapshot snapshot(KeyStrip* strip);

 private:
  bool createTexture(PresentState& state, std::string& error);
  void drawTexture(KeyStrip* strip);
  void updateStrip(KeyStrip& strip);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Texture* stripTexture_ = nullptr;  // made when first shown
  bool stripFailed_ = false;             // it could not be made: no strip
};

}  // namespace quorvalent
