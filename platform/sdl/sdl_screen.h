#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framebuffer.h"

namespace quorvalent {

// The game's window and what it shows: the framebuffer scaled into it.
class SdlScreen {
 public:
  struct Counts {
    uint64_t uploads = 0;   // frames converted and sent
    uint64_t presents = 0;  // times the window was redrawn
  };
  struct Snapshot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;
  };

  SdlScreen() = default;
  SdlScreen(const SdlScreen&) = delete;
  SdlScreen& operator=(const SdlScreen&) = delete;
  ~SdlScreen() { close(); }

  // Creates the window; on failure returns false with the reason.
  bool open(std::string& error);
  void close();
  bool isOpen() const { return window_ != nullptr; }

  // Shows the framebuffer if it changed or the window needs drawing again.
  void present(const FrameBuffer& fb);
  // Everything is drawn again at the next present.
  void redrawAll() { redraw_ = true; }
  // The render device was lost, and its textures with it; false with the
  // reason when they cannot be made again.
  bool deviceReset(std::string& error);
  void toggleFullscreen();

  Counts counts() const { return counts_; }
  std::string rendererName() const;
  Snapshot snapshot();

 private:
  bool createTexture(std::string& error);
  void upload(const FrameBuffer& fb);
  void draw();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool uploaded_ = false;
  uint64_t uploadedGeneration_ = 0;
  bool redraw_ = true;
  Counts counts_;
};

}  // namespace quorvalent
