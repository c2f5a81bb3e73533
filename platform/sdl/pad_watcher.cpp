/*
 * Watches input devices from a thread of its own and reports to SDL's event queue. run() sleeps in
 * poll() on a wake-up pipe, on the /dev/input folder and on the devices that watch() named, then
 * posts kPlugged or kActivity. watch() and the destructor write a byte to the pipe to end that
 * sleep. The mutex guards paths_, changed_ and eventType_; the open devices belong to the thread
 * alone.
 */
#include "platform/sdl/pad_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace quorvalent {
namespace {

constexpr char kChanged = 'c';
constexpr char kQuit = 'q';

// The descriptor must be non-blocking, or the read after the last byte would sleep.
void drain(int fd) {
  std::array<char, 1024> buffer;
  while (read(fd, buffer.data(), buffer.size()) > 0) {
  }
}

}  // namespace

PadWatcher::PadWatcher() {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  folder_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // udev makes a node, then gives it its owner and permissions: either may
  // be the moment SDL can open it.
  if (folder_ >= 0) inotify_add_watch(folder_, "/dev/input", IN_CREATE | IN_ATTRIB | IN_DELETE);
  works_ = true;
  thread_ = std::thread([this] { run(); });
}

PadWatcher::~PadWatcher() {
  if (thread_.joinable()) {
    while (write(wake_[1], &kQuit, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int fd : {wake_[0], wake_[1], folder_}) {
    if (fd >= 0) close(fd);
  }
}

void PadWatcher::postTo(Uint32 event_type) {
  std::lock_guard lock(mutex_);
  eventType_ = event_type;
}

void PadWatcher::watch(std::vector<std::string> paths) {
  {
    std::lock_guard lock(mutex_);
    paths_ = std::move(paths);
    // Set before the byte is written, so the woken thread finds the new list. A full pipe loses
    // nothing here: it already holds a wake-up.
    changed_ = true;
  }
  if (works_) [[maybe_unused]]
    const ssize_t n = write(wake_[1], &kChanged, 1);
}

void PadWatcher::post(Sint32 code) {
  std::lock_guard lock(mutex_);
  if (eventType_ == 0) return;
  SDL_Event event{};
  event.type = eventType_;
  event.user.code = code;
  SDL_PushEvent(&event);
}

void PadWatcher::run() {
  std::vector<int> pads;
  for (;;) {
    {
      // The lock must end before poll(), or watch() would block for the whole sleep, and before
      // post(), which takes the same mutex.
      std::lock_guard lock(mutex_);
      if (changed_) {
        for (int fd : pads) close(fd);
        pads.clear();
        for (const std::string& path : paths_) {
          const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) pads.push_back(fd);
        }
        changed_ = false;
      }
    }
    // The pipe is entry 0, the folder 1 and the devices follow from 2. poll() skips a negative
    // descriptor, so the devices are still watched when inotify could not start.
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {folder_, POLLIN, 0}};
    for (int fd : pads) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) {
      char what = 0;
      // Several bytes may be waiting; a quit among them counts wherever it stands.
      bool quit = false;
      while (read(wake_[0], &what, 1) == 1) quit = quit || what == kQuit;
      if (quit) break;
    }
    if (fds[1].revents & POLLIN) {
      drain(folder_);
      post(kPlugged);
    }
    bool stirred = false;
    std::vector<int> alive;
    // A device can have data and a hang-up together: it is drained, then closed and left out of
    // alive, so it is not closed again later. However many stirred, one event is posted.
    for (std::size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents & POLLIN) {
        drain(fds[i].fd);  // our own copy of its events: SDL reads its own
        stirred = true;
      }
      if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
        close(fds[i].fd);  // unplugged: SDL hears of it when it reads the pads
        stirred = true;
      } else {
        alive.push_back(fds[i].fd);
      }
    }
    pads = std::move(alive);
    if (stirred) post(kActivity);
  }
  for (int fd : pads) close(fd);
}

}  // namespace quorvalent
