#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/base/paced_backend.h"
#include "platform/net/guest_run.h"
#include "platform/net/hosting.h"
#include "platform/sdl/sdl_backend.h"
#include "program/command_line.h"
#include "program/program_run.h"
#include "tools/icons/icon.h"

namespace {

// The desktop entry's name for the game: docks match the window to it.
constexpr const char* kWindowClass = "org.quorvalent.Tennis";
constexpr int kWindowIconSize = 64;

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvalent;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = parseCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::fputs(usageText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::kVersion:
      std::fputs(versionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLine::Action::kMistake:
      std::fprintf(stderr, "%s\n", line.mistake.c_str());
      return kExitUsage;
    case CommandLine::Action::kPlay:
      break;
  }
  net::HostSettings hostSettings;
  std::string hostMistake;
  if (!line.host.empty() && !net::parseHostSettings(line.host, hostSettings, hostMistake)) {
    std::fprintf(stderr, "quorvalent-tennis: --host %s: %s (see quorvalent-tennis --help)\n",
                 line.host.c_str(), hostMistake.c_str());
    return kExitUsage;
  }
  if (!line.relay.empty() && !net::parseRelaySettings(line.relay, hostSettings, hostMistake)) {
    std::fprintf(stderr, "quorvalent-tennis: --relay %s: %s (see quorvalent-tennis --help)\n",
                 line.relay.c_str(), hostMistake.c_str());
    return kExitUsage;
  }
  const bool hostingAsked = !line.host.empty() || !line.relay.empty();
  net::JoinLink join;
  if (!line.join.empty() && !net::parseJoinLink(line.join, join, hostMistake)) {
    std::fprintf(stderr, "quorvalent-tennis: --join: %s (see quorvalent-tennis --help)\n",
                 hostMistake.c_str());
    return kExitUsage;
  }
  RunOptions options;
  options.closingScreen = line.closingScreen;
  const auto backend = makeSdlBackend();
  backend->setWindowIdentity({kWindowClass, kWindowIconSize, iconArgb(kWindowIconSize)});
  if (!line.join.empty()) {
    // A guest runs no game: it shows the host's.
    net::GuestWake wake;
    backend->takeOutsideKeys(&wake);
    std::string error;
    const auto client = net::joinHost(
        join, [&wake] { wake.wake(); }, error);
    if (!client) {
      backend->reportError("cannot join: " + error);
      return 1;
    }
    return net::runGuest(*backend, *client);
  }
  Backend* game = backend.get();
  net::Hosting hosting;
  if (hostingAsked) {
    std::string error;
    if (!hosting.start(hostSettings, *backend, error)) {
      backend->reportError("cannot host: " + error);
      return 1;
    }
    backend->takeOutsideKeys(&hosting.keys());
    backend->reportError(hosting.invitation());
    backend->reportError(hosting.watchInvitation());
    game = &hosting.backend();
  }
  if (line.speed == kLowestSpeed) return runTennis(*game, options);
  PacedBackend paced(*game, line.speed);
  return runTennis(paced, options);
}
