/*
 * Asks the X server whether a window manager has announced itself, and answers true wherever that
 * cannot be asked.
 */
#include "platform/sdl/window_manager.h"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace quorvalent {

bool windowManagerRuns(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before it fills info, so it is set first.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    // A window manager that follows the EWMH names itself on the root window.
    Display* display = info.info.x11.display;
    // True looks the atom up without creating it; None means no client has made it.
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data);
    const bool named = status == Success && data != nullptr && count == 1;
    // Xlib can return a buffer even for an empty property, so it is freed whatever the answer.
    if (data != nullptr) XFree(data);
    return named;
  }
#endif
  return true;
}

}  // namespace quorvalent
