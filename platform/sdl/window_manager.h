#pragma once

#include <SDL.h>

namespace quorvalent {

// False only where we can tell that nothing manages the window (an X server
// without a window manager), so that nothing would make it fullscreen.
bool windowManagerRuns(SDL_Window* window);

}  // namespace quorvalent
