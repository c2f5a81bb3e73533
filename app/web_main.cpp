#include <emscripten.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/paced_backend.h"
#include "platform/web/web_backend.h"
#include "program/command_line.h"
#include "program/key_help.h"
#include "program/program_run.h"

// For the page's help: the keyboard's table, as the pads' is given.
extern "C" EMSCRIPTEN_KEEPALIVE const char* qt_web_key_table() {
  static const std::string text = quorvalent::keyHelpText();
  return text.c_str();
}

// The page's arguments come from its address (?speed=N). It has no terminal:
// the closing lines stay on the canvas, as on the PC's screen.
int main(int argc, char** argv) {
  using namespace quorvalent;
  WebBackend backend;
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const CommandLine line = parseCommandLine(args);
  int status = 0;
  if (line.action == CommandLine::Action::kPlay) {
    RunOptions options;
    options.closingScreen = true;
    PacedBackend paced(backend, line.speed);
    status = line.speed == kLowestSpeed ? runTennis(backend, options) : runTennis(paced, options);
  } else {
    const bool mistake = line.action == CommandLine::Action::kMistake;
    if (mistake) backend.writeError(line.mistake + '\n');
    if (line.action == CommandLine::Action::kHelp) backend.writeConsole(usageText());
    if (line.action == CommandLine::Action::kVersion) backend.writeConsole(versionText());
    status = mistake ? kExitUsage : 0;
  }
  backend.finish(status);
  return status;
}
