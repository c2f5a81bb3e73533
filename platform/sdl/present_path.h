#pragma once

namespace quorvalent {

// How the picture reaches the window.
enum class PresentPath {
  kChoose,         // measured at start: the window surface unless it is too slow
  kWindowSurface,  // the window's own pixels (X11's shared memory), no GL
  kTexture,        // an SDL renderer's texture, on the GPU where there is one
};

}  // namespace quorvalent
