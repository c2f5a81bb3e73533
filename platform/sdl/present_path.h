#pragma once

namespace quorvalent {

// How the picture reaches the window.
enum class PresentPath {
  kChoose,         // measured at start: the window surface unless it is too slow
  kWindowSurface,  // the window's own pixels (X11's shared memory), no GL
  kTexture,        // an SDL renderer's texture, on the GPU where there is one
};

// The path for a window at a whole scale (0 below 1x): `asked` unless it is
// kChoose; then what SDL's hints and environment ask for, or else the window
// surface where our part of a whole picture is cheap enough.
PresentPath choosePresentPath(PresentPath asked, int scale);

}  // namespace quorvalent
