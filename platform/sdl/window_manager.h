#pragma once

#include <SDL.h>

namespace quorvalent {

// False only where we can tell that nothing manages the window (an X server
// without a window manager), so that nothing would make it fullscreen.
bool windowManagerRuns(SDL_Window* window);

// On X11: a BadWindow for an event sent to a window that is gone no longer
// ends the process; every other X error goes on to the handler before. Called
// before SDL's video starts, so that SDL keeps it to the end.
void forgiveSendsToGoneWindows();

}  // namespace quorvalent
