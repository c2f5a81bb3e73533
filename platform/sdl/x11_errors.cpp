#include "platform/sdl/x11_errors.h"

#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif
#if defined(SDL_VIDEO_DRIVER_X11) || defined(SDL_VIDEO_DRIVER_WAYLAND)
#include <dlfcn.h>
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

// The connection that broke and the display's name, written once by the
// thread whose call found the break (the game's, nearly always).
std::atomic<bool> claimed{false};
std::atomic<bool> lost{false};  // set once lostName is written
char lostName[128] = "";
std::atomic<Uint32> wakeEvent{0};

int noteBrokenConnection(Display* display) {
  if (!claimed.exchange(true)) {
    const char* name = DisplayString(display);
    std::snprintf(lostName, sizeof lostName, "%s", name != nullptr ? name : "");
    lost.store(true);
    // Ends the wait the game is in: SDL's wait would otherwise go on
    // finding the dead connection readable until its time is up. Sent once:
    // its wake-up goes out over SDL's second connection, which may break too.
    if (const Uint32 type = wakeEvent.load(); type != 0) {
      SDL_Event event{};
      event.type = type;
      SDL_PushEvent(&event);
    }
  }
  return 0;
}

// Returning lets Xlib go on, every later call on the broken connection
// coming back at once.
void carryOn(Display*, void*) {}

}  // namespace
#endif

}  // namespace quorvalent

#if defined(SDL_VIDEO_DRIVER_X11)
// Every connection SDL opens comes through here, so that none of them ends
// the process when the server goes: Xlib reads a connection's exit handler
// before it calls the error handler, so it must be in place from the start.
// Besides the window's, SDL keeps a second one for waking its wait from other
// threads (a signal, a pad), which breaks as the window's does.
extern "C" Display* XOpenDisplay(const char* name) {
  using Open = Display* (*)(const char*);
  static const Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
  if (next == nullptr) return nullptr;
  Display* display = next(name);
  if (display != nullptr) XSetIOErrorExitHandler(display, quorvalent::carryOn, nullptr);
  return display;
}
#endif

namespace quorvalent {

void watchForLostDisplay() {
#if defined(SDL_VIDEO_DRIVER_X11)
  static const bool installed = [] {
    XSetIOErrorHandler(noteBrokenConnection);
    return true;
  }();
  (void)installed;
#endif
}

void outliveLostDisplay(SDL_Window* window, Uint32 wake_event) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  wakeEvent.store(wake_event);
  // Already so when SDL opened it through XOpenDisplay above; this holds
  // where SDL loads Xlib by a path of its own.
  XSetIOErrorExitHandler(info.info.x11.display, carryOn, nullptr);
#else
  (void)window;
  (void)wake_event;
#endif
}

#if defined(SDL_VIDEO_DRIVER_WAYLAND)
namespace {

// Asked of the library SDL has loaded already, so the game needs no
// Wayland library of its own to build.
using GetError = int (*)(wl_display*);
GetError waylandError = nullptr;
wl_display* waylandDisplay = nullptr;
std::string waylandName;

}  // namespace
#endif

bool watchWaylandDisplay(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return false;
  void* library = dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return false;
  waylandError = reinterpret_cast<GetError>(dlsym(library, "wl_display_get_error"));
  if (waylandError == nullptr) return false;
  waylandDisplay = info.info.wl.display;
  const char* name = SDL_getenv("WAYLAND_DISPLAY");
  waylandName = name != nullptr && *name != '\0' ? name : "wayland-0";
  return true;
#else
  (void)window;
  return false;
#endif
}

bool displayLost(std::string& reason) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (lost.load()) {
    reason = "the connection to the display \"";
    reason += lostName;
    reason += "\" broke (its X server ended or cut it off)";
    return true;
  }
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
  if (waylandDisplay != nullptr && waylandError(waylandDisplay) != 0) {
    reason = "the connection to the display \"";
    reason += waylandName;
    reason += "\" broke (its Wayland compositor ended or cut it off)";
    return true;
  }
#endif
  (void)reason;
  return false;
}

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
