/*
 * Turns the stop signals into wake-ups. The handler only sets a flag and writes one byte to a
 * pipe; an ordinary thread blocked on that pipe then takes the lock, posts the SDL event and
 * notifies sleepers, none of which a signal handler may do itself. take() clears the flag while
 * sleep() only tests it, so sleep() returns at once until take() is called. The flag and the
 * pipe's write end are globals because a handler is given no object.
 */
#include "platform/sdl/break_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace quorvalent {
namespace {

constexpr char kSignalled = 's';
constexpr char kQuit = 'q';

std::atomic<int> g_pipeWrite{-1};
std::atomic<bool> g_signalled{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

extern "C" void onBreakSignal(int) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  g_signalled.store(true);
  const int fd = g_pipeWrite.load();
  if (fd >= 0) {
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(fd, &kSignalled, 1);
  }
  errno = saved;
}

}  // namespace

BreakSignals::BreakSignals() {
  if (pipe2(pipe_, O_CLOEXEC) == 0) {
    // Only the write end is non-blocking: the handler must not stall, while the watcher has to
    // sleep in read().
    fcntl(pipe_[1], F_SETFL, O_NONBLOCK);
    g_pipeWrite.store(pipe_[1]);
    watcher_ = std::thread([this] { watch(); });
  }
  g_signalled.store(false);
  struct sigaction action {};
  action.sa_handler = onBreakSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &oldSigint_);
  sigaction(SIGTERM, &action, &oldSigterm_);
  sigaction(SIGHUP, &action, &oldSighup_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &oldSigpipe_);
}

BreakSignals::~BreakSignals() {
  sigaction(SIGINT, &oldSigint_, nullptr);
  sigaction(SIGTERM, &oldSigterm_, nullptr);
  sigaction(SIGHUP, &oldSighup_, nullptr);
  sigaction(SIGPIPE, &oldSigpipe_, nullptr);
  // Withdrawn before the pipe is closed, since its number could then belong to another file.
  g_pipeWrite.store(-1);
  if (watcher_.joinable()) {
    // The pipe is not full of quits: the watcher drains it as it goes.
    while (write(pipe_[1], &kQuit, 1) < 0 && errno == EAGAIN) std::this_thread::yield();
    watcher_.join();
  }
  for (int fd : pipe_) {
    if (fd >= 0) close(fd);
  }
}

void BreakSignals::watch() {
  char bytes[64];
  for (;;) {
    const ssize_t n = read(pipe_[0], bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bool quit = false;
    bool signalled = false;
    for (ssize_t i = 0; i < n; ++i) {
      quit = quit || bytes[i] == kQuit;
      signalled = signalled || bytes[i] == kSignalled;
    }
    // A signal read in the same batch as the quit byte is still passed on before the thread ends.
    if (signalled) {
      std::lock_guard lock(mutex_);
      if (eventType_ != 0) {
        SDL_Event event{};
        event.type = eventType_;
        SDL_PushEvent(&event);
      }
      arrived_.notify_all();
    }
    if (quit) return;
  }
}

bool BreakSignals::take() {
  return g_signalled.exchange(false);
}

void BreakSignals::postTo(Uint32 event_type) {
  std::lock_guard lock(mutex_);
  eventType_ = event_type;
}

bool BreakSignals::sleep(int timeout_ms) {
  std::unique_lock lock(mutex_);
  // The handler sets the flag before it wakes the watcher, which notifies
  // under the lock: no signal slips between the test and the sleep.
  const auto signalled = [] { return g_signalled.load(); };
  if (timeout_ms < 0) {
    arrived_.wait(lock, signalled);
    return true;
  }
  return arrived_.wait_for(lock, std::chrono::milliseconds(timeout_ms), signalled);
}

}  // namespace quorvalent
