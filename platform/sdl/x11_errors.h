#pragma once

#include <SDL.h>

#include <string>

namespace quorvalent {

// On X11: a BadWindow for an event sent to a window that is gone no longer
// ends the process; every other X error goes on to the handler before. Called
// before SDL's video starts, so that SDL keeps it to the end.
void forgiveSendsToGoneWindows();

// On X11: a connection to the display that breaks (the X server killed or
// gone) no longer ends the process inside Xlib with a line of Xlib's own,
// whichever of SDL's connections and whichever thread finds it. The break is
// noted instead, an event of type wake_event is pushed once to end the wait
// the game is in, and every later call on that connection returns at once,
// so that the game can end in its own way. Nothing wakes while the
// connection is well. watchForLostDisplay is called before SDL's video
// starts, and outliveLostDisplay with the game's window once it is made.
void watchForLostDisplay();
void outliveLostDisplay(SDL_Window* window, Uint32 wake_event);
// On Wayland: the window's connection to the compositor is watched as the X
// one is (SDL itself ends the wait it breaks with its quit event); false
// where the window is not on Wayland or the connection cannot be asked.
bool watchWaylandDisplay(SDL_Window* window);

// True once the window's display connection has broken; what happened, for
// the player, in reason.
bool displayLost(std::string& reason);

}  // namespace quorvalent
