#include "platform/sdl/x11_errors.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace quorvalent {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

XErrorHandler nextHandler = nullptr;

// SDL 2.26 wakes a wait for events by sending an event to the window over a
// second connection, and may do so just as that window is destroyed at the
// end of a run. The server then reports BadWindow, often only when SDL closes
// that connection, after it has put back the handler it found at start: so
// that handler must be this one, or Xlib's default would end the game with
// status 1 in place of its own.
int forgiveSendToGoneWindow(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return nextHandler != nullptr ? nextHandler(display, error) : 0;
}

}  // namespace
#endif

void forgiveSendsToGoneWindows() {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Once: SDL's own handler, set on top of this one, hands errors down to it.
  static const bool installed = [] {
    nextHandler = XSetErrorHandler(forgiveSendToGoneWindow);
    return true;
  }();
  (void)installed;
#endif
}

}  // namespace quorvalent
