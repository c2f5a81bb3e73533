/*
 * Runs the desktop program from its arguments to an exit status. The arguments are parsed, and the
 * host, relay and join texts checked, before a DesktopBackend is made, so a mistake in them ends
 * the program with a line on standard error. The kept settings then go to the window, and the run
 * takes one of two ways: runGuest() shows another player's game, or runTennis() plays here on the
 * paced backend, with hosting started first if asked for.
 */
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/desktop_backend.h"
#include "app/start_place.h"
#include "platform/net/guest_run.h"
#include "platform/os/settings_path.h"
#include "platform/sdl/error_box.h"
#include "platform/sdl/settings_file.h"
#include "program/command_line.h"
#include "program/key_help.h"
#include "program/tennis_session.h"
#include "tools/icons/icon.h"

namespace {

// The desktop entry's name for the game: docks match the window to it.
constexpr const char* kWindowClass = "org.quorvalent.Tennis";
constexpr int kWindowIconSize = 64;
// The command line's speed goes into settings.speed without a check, so the two ranges must agree
// or the build stops.
static_assert(quorvalent::Settings::kLowestSpeed == quorvalent::kLowestSpeed &&
              quorvalent::Settings::kHighestSpeed == quorvalent::kHighestSpeed);

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvalent;
  // The program's name is skipped; with argc 0 both ends are argv and the list is empty.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  CommandLine line = parseCommandLine(args);
  switch (line.action) {
    case CommandLine::Action::kHelp:
      std::fputs(usageText().c_str(), stdout);
      // Text that fails to leave the buffer, as on a full disk, gives exit status 1.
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
  // Comes before the options are filled and the settings' path is asked for: on Windows it may
  // change the current folder, closingScreen, keepRunsIn and errorBox.
  adaptToStart(line);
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
  options.keepRunsIn = line.keepRunsIn;
  // The settings kept from the last run, under what the command line says.
  const std::string settingsFile = settingsPath();
  std::string error;
  Settings settings = loadSettings(settingsFile, error);
  if (line.speedGiven) settings.speed = line.speed;
  DesktopBackend desktop;
  SdlBackend& backend = desktop.window();
  // An error in loading the settings does not stop the run: it is kept until there is a window to
  // report it.
  if (!error.empty()) backend.reportError(error);
  backend.setWindowIdentity({kWindowClass, kWindowIconSize, iconArgb(kWindowIconSize)});
  backend.setKeyHints(keyHints());
  backend.useSettings(settings, settingsFile);
  if (!line.join.empty()) {
    // A guest runs no game: it shows the host's.
    net::GuestWake wake;
    backend.takeOutsideKeys(&wake);
    std::string joinError;
    // The callback refers to wake, which is declared first and so outlives the client.
    const auto client = net::joinHost(
        join, [&wake] { wake.wake(); }, joinError);
    if (!client) {
      backend.reportError("cannot join: " + joinError);
      return 1;
    }
    return net::runGuest(backend, *client);
  }
  if (hostingAsked) {
    std::string hostError;
    if (!desktop.host(hostSettings, hostError)) {
      backend.reportError("cannot host: " + hostError);
      return 1;
    }
  }
  // At speed 1 the paced clock is the real one, until the player picks another pace.
  PacedBackend& paced = desktop.paced(settings.speed);
  backend.onSpeedChosen([&paced](int speed) { paced.setSpeed(speed); });
  const int status = runTennis(paced, options);
  // Started from the desktop, nobody reads standard error: why the game
  // did not start is shown where the player looks.
  const std::string failure = backend.errorsBeforeWindow();
  // A status of 0 brings no box, whatever was reported before the window.
  if (status != 0 && line.errorBox && !failure.empty() && !standardErrorIsTerminal()) {
    showStartFailureBox(failure);
  }
  return status;
}
