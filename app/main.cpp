#include <cstdio>
#include <string_view>
#include <vector>

#include "app/start_place.h"
#include "platform/base/paced_backend.h"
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
  CommandLine line = parseCommandLine(args);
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
  adaptToStart(line);
  RunOptions options;
  options.closingScreen = line.closingScreen;
  const auto backend = makeSdlBackend();
  backend->setWindowIdentity({kWindowClass, kWindowIconSize, iconArgb(kWindowIconSize)});
  if (line.speed == kLowestSpeed) return runTennis(*backend, options);
  PacedBackend paced(*backend, line.speed);
  return runTennis(paced, options);
}
