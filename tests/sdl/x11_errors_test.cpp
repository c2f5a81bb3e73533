// X errors of the game's window under a real X server (an Xvfb of the test's own).
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sdl/x11_errors.h"

// After gtest: X11's macros (None, Bool, Status) would clash with it.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvalent {
namespace {

// Starts Xvfb on a free display; its number is read from -displayfd.
class OwnXServer {
 public:
  OwnXServer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char digits[16] = {};
    ssize_t got = 0;
    while (got < static_cast<ssize_t>(sizeof digits) - 1) {
      const ssize_t n = read(fds[0], digits + got, 1);
      if (n <= 0 || digits[got] == '\n') break;
      ++got;
    }
    close(fds[0]);
    if (got > 0) {
      display_.push_back(':');
      display_.append(digits, static_cast<size_t>(got));
    }
  }
  ~OwnXServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

std::vector<XErrorEvent> errorsSeen;

int recordError(Display*, XErrorEvent* error) {
  errorsSeen.push_back(*error);
  return 0;
}

Window goneWindow(Display* display) {
  const Window gone = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, gone);
  XSync(display, False);
  return gone;
}

// A wake-up sent to a window that is gone, as SDL sends one; any error it
// draws has come back by the return.
void sendToGoneWindow(Display* display) {
  const Window gone = goneWindow(display);
  XEvent wake{};
  wake.xclient.type = ClientMessage;
  wake.xclient.window = gone;
  wake.xclient.format = 32;
  XSendEvent(display, gone, False, NoEventMask, &wake);
  XSync(display, False);
}

void mapGoneWindow(Display* display) {
  XMapWindow(display, goneWindow(display));
  XSync(display, False);
}

TEST(SdlX11Errors, AnEventSentToAGoneWindowIsForgivenAndOtherErrorsStillReported) {
  OwnXServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  setenv("DISPLAY", server.display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // Stands in for Xlib's default handler, which would end the process.
  XSetErrorHandler(recordError);
  forgiveSendsToGoneWindows();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();

  Display* display = XOpenDisplay(server.display().c_str());
  ASSERT_NE(display, nullptr);
  sendToGoneWindow(display);
  EXPECT_TRUE(errorsSeen.empty());
  mapGoneWindow(display);
  ASSERT_EQ(errorsSeen.size(), 1u);
  EXPECT_EQ(errorsSeen[0].error_code, BadWindow);

  // SDL puts back the handler it found when its video stops, and only then
  // closes the connection its wake-ups went over: the error may come then.
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  errorsSeen.clear();
  sendToGoneWindow(display);
  EXPECT_TRUE(errorsSeen.empty());
  mapGoneWindow(display);
  EXPECT_EQ(errorsSeen.size(), 1u);
  XCloseDisplay(display);
}

}  // namespace
}  // namespace quorvalent
