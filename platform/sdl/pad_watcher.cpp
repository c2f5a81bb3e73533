#include "platform/sdl/pad_watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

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

// udev makes a node, then gives it its owner and permissions: either may
// be the moment SDL can open it.
constexpr uint32_t kNodeEvents = IN_CREATE | IN_ATTRIB | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

PadWatcher::PadWatcher(std::string folder) : folder_(std::move(folder)) {
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  inotify_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  // Without inotify nothing tells of a new pad: the caller's timer must.
  if (inotify_ < 0 || !watchFolder()) return;
  works_ = true;
  thread_ = std::thread([this] { run(); });
}

PadWatcher::~PadWatcher() {
  if (thread_.joinable()) {
    quit_.store(true);
    // A full pipe wakes the thread as well; it looks at quit_ each time.
    while (write(wake_[1], &kQuit, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
  for (int fd : {wake_[0], wake_[1], inotify_}) {
    if (fd >= 0) close(fd);
  }
}

bool PadWatcher::watchFolder() {
  folderWatch_ = inotify_add_watch(inotify_, folder_.c_str(), kNodeEvents | IN_ONLYDIR);
  if (folderWatch_ >= 0) {
    if (parentWatch_ >= 0) inotify_rm_watch(inotify_, parentWatch_);
    parentWatch_ = -1;
    return true;
  }
  // Not there (yet): watch where it will appear.
  if (parentWatch_ < 0) {
    const std::string parent = std::filesystem::path(folder_).parent_path().string();
    parentWatch_ = inotify_add_watch(inotify_, parent.empty() ? "." : parent.c_str(),
                                     IN_CREATE | IN_MOVED_TO | IN_ONLYDIR);
  }
  return parentWatch_ >= 0;
}

bool PadWatcher::takeFolderEvents() {
  alignas(inotify_event) std::array<char, 4096> buffer;
  const std::string name = std::filesystem::path(folder_).filename().string();
  bool changed = false;
  bool rewatch = false;
  for (;;) {
    const ssize_t n = read(inotify_, buffer.data(), buffer.size());
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->wd == folderWatch_) {
        changed = true;
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
          inotify_rm_watch(inotify_, folderWatch_);
          folderWatch_ = -1;
          rewatch = true;
        }
      } else if (event->wd == parentWatch_ && event->len > 0 && name == event->name) {
        changed = true;
        rewatch = true;
      }
    }
  }
  // A new folder may already hold nodes: the caller looks at every pad.
  if (rewatch && folderWatch_ < 0) watchFolder();
  return changed;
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
  // A full pipe already holds a wake-up.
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
    std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {inotify_, POLLIN, 0}};
    for (int fd : pads) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents & POLLIN) drain(wake_[0]);
    if (quit_.load()) break;
    if ((fds[1].revents & POLLIN) && takeFolderEvents()) post(kPlugged);
    bool stirred = false;
    std::vector<int> alive;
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
