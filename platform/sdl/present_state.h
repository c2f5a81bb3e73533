#pragma once

#include "platform/base/changed_area.h"
#include "platform/sdl/window_readback.h"

namespace quorvalent {

// What the window's presenter, either one, keeps from frame to frame.
struct PresentState {
  ChangedArea changed;        // what the window was last sent
  bool redraw = true;         // everything goes again: an expose, a resize, a new surface
  bool stripChanged = false;  // the strip beside the picture goes again
  PresentCounts counts;
};

}  // namespace quorvalent
