// quorvalent-relay: where a host behind a home router and its guests meet,
// both connecting out to it.
#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/net/host_server.h"
#include "tools/relay/relay.h"

namespace {

// Reads the options into the relay's settings, starts the relay and sleeps until it is asked to
// end. prepareEnding must come before startRelay and waitForEnding after it: the first arranges
// for the request to be noticed, the second blocks the main thread on it. The relay works on a
// thread of its own and is stopped when main returns and destroys it.
constexpr const char* kUsage =
    "usage: quorvalent-relay [--listen [ADDRESS:]PORT] [--rooms N]\n"
    "       quorvalent-relay --help | --version\n"
    "  Pairs the guests of Quorvalent Tennis with their hosts: a host started\n"
    "  with --relay ADDRESS:PORT keeps lines open here, and its link sends the\n"
    "  guest here too. Listens on PORT (7777 unless given) of every address, or\n"
    "  of ADDRESS; at most N rooms (hosts) at once (1000 unless given). Runs\n"
    "  until Ctrl+C (SIGINT), SIGTERM or, on Windows, its console's close.\n"
    "  See docs/relay.md.\n";

// Ctrl+C and SIGTERM (on Windows Ctrl+C, Ctrl+Break or the console's close)
// end the relay: prepareEnding() before its threads start, then waitForEnding()
// blocks until one comes.
#ifdef _WIN32
HANDLE ending = nullptr;

// Windows calls this on a separate thread, so it just sets the event the main thread waits on;
// TRUE marks the signal as handled.
BOOL WINAPI onConsoleEvent(DWORD) {
  SetEvent(ending);
  return TRUE;
}

void prepareEnding() {
  // A manual-reset event stays set, so an ending that comes before waitForEnding is not lost. It
  // must exist before the handler that sets it is registered.
  ending = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void waitForEnding() {
  WaitForSingleObject(ending, INFINITE);
}
#else
sigset_t ending;

void prepareEnding() {
  // The relay's own thread does the work, and leaves the signals to this one.
  sigemptyset(&ending);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGTERM);
  // New threads inherit this mask, so it is set before the relay's thread starts. A blocked signal
  // stays pending until sigwait takes it.
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
}

void waitForEnding() {
  int signal = 0;
  sigwait(&ending, &signal);
}
#endif

}  // namespace

int main(int argc, char** argv) {
  quorvalent::relay::RelaySettings settings;
  settings.port = 7777;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::puts("quorvalent-relay (Quorvalent Tennis) " TENNIS_VERSION);
      return 0;
    }
    if ((arg == "--listen" || arg == "--rooms") && i + 1 < argc) {
      const std::string value = argv[++i];
      std::string error;
      if (arg == "--listen") {
        quorvalent::net::HostSettings listen;
        if (!quorvalent::net::parseHostSettings(value, listen, error)) {
          std::fprintf(stderr, "quorvalent-relay: --listen: %s\n", error.c_str());
          return 2;
        }
        if (!listen.address.empty()) settings.address = listen.address;
        settings.port = listen.port;
      } else {
        const int rooms = std::atoi(value.c_str());
        // Turning the number back into text catches what atoi lets through: "12x" and "012" both
        // read as 12, but neither equals "12".
        if (rooms < 1 || std::to_string(rooms) != value) {
          std::fputs("quorvalent-relay: --rooms needs a whole number from 1 up\n", stderr);
          return 2;
        }
        settings.mostRooms = rooms;
      }
      continue;
    }
    std::fprintf(stderr, "quorvalent-relay: unknown argument (see quorvalent-relay --help)\n");
    return 2;
  }
  prepareEnding();
  std::string error;
  const auto relay = quorvalent::relay::startRelay(settings, error);
  if (!relay) {
    std::fprintf(stderr, "quorvalent-relay: %s\n", error.c_str());
    return 1;
  }
  std::printf("quorvalent-relay: listening on port %u\n", unsigned{relay->port()});
  // Into a pipe the line would otherwise sit in the buffer for as long as the relay runs.
  std::fflush(stdout);
  waitForEnding();
  return 0;
}
