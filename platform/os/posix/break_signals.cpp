// SIGINT, SIGTERM and SIGHUP as Ctrl+Break. The handler only writes to a
// pipe; a thread of ours that sleeps on the pipe does the rest.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "platform/os/break_signals.h"

namespace quorvalent {
namespace {

constexpr char kSignalled = 's';
constexpr char kQuit = 'q';

// The pipe's write end for the handler, or -1 while there is none.
std::atomic<int> g_pipeWrite{-1};
std::atomic<bool>* g_signalled = nullptr;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onBreakSignal(int) {
  // The handler may interrupt code about to look at errno, which write can change.
  const int saved = errno;
  // Set before the byte is written, so the watcher's wake() finds it true.
  g_signalled->store(true);
  const int fd = g_pipeWrite.load();
  if (fd >= 0) {
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(fd, &kSignalled, 1);
  }
  errno = saved;
}

}  // namespace

struct BreakSignals::System {
  struct sigaction oldSigint {};
  struct sigaction oldSigterm {};
  struct sigaction oldSighup {};
  struct sigaction oldSigpipe {};
  int pipe[2] = {-1, -1};
  std::thread watcher;
};

// Readies the pipe, the watcher and the flag before it installs the handlers, so that the first
// signal finds them in place. If pipe2 fails there is no watcher, and a signal just sets the flag
// for take().
BreakSignals::BreakSignals(void (*post)(std::uint32_t))
    : system_(std::make_unique<System>()), post_(post) {
  System& s = *system_;
  g_signalled = &signalled_;
  if (pipe2(s.pipe, O_CLOEXEC) == 0) {
    // Just the write end: the handler must not block, while the watcher should sleep in read.
    fcntl(s.pipe[1], F_SETFL, O_NONBLOCK);
    g_pipeWrite.store(s.pipe[1]);
    s.watcher = std::thread([this, read_fd = s.pipe[0]] {
      char bytes[64];
      for (;;) {
        const ssize_t n = read(read_fd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bool quit = false;
        bool signalled = false;
        for (ssize_t i = 0; i < n; ++i) {
          quit = quit || bytes[i] == kQuit;
          signalled = signalled || bytes[i] == kSignalled;
        }
        // One read may bring several bytes: three signals make one wake(), and a signal read
        // together with the quit is still passed on first.
        if (signalled) wake();
        if (quit) return;
      }
    });
  }
  signalled_.store(false);
  struct sigaction action {};
  action.sa_handler = onBreakSignal;
  // System calls that a signal interrupts are resumed where the system allows it, rather than
  // failing with EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &s.oldSigint);
  sigaction(SIGTERM, &action, &s.oldSigterm);
  sigaction(SIGHUP, &action, &s.oldSighup);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &s.oldSigpipe);
}

// The order matters: the old actions come back first, then the handler loses the pipe, then the
// watcher is told to quit and joined. It uses this object and the read end, so both must last
// until the join.
BreakSignals::~BreakSignals() {
  System& s = *system_;
  sigaction(SIGINT, &s.oldSigint, nullptr);
  sigaction(SIGTERM, &s.oldSigterm, nullptr);
  sigaction(SIGHUP, &s.oldSighup, nullptr);
  sigaction(SIGPIPE, &s.oldSigpipe, nullptr);
  g_pipeWrite.store(-1);
  if (s.watcher.joinable()) {
    // The pipe is not full of quits: the watcher drains it as it goes.
    while (write(s.pipe[1], &kQuit, 1) < 0 && (errno == EAGAIN || errno == EINTR)) {
      std::this_thread::yield();
    }
    s.watcher.join();
  }
  for (int fd : s.pipe) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace quorvalent
