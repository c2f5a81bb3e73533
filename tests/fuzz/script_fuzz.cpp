// The replay tool's script parser: any bytes give a script or errors naming
// lines, and a script printed back parses to the same events.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "tests/fuzz/draw_check.h"
#include "tools/replay/script.h"

using namespace quorvalent;
using namespace quorvalent::replay;

namespace {

bool sameEvents(const std::vector<ScriptEvent>& a, const std::vector<ScriptEvent>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ScriptEvent& x, const ScriptEvent& y) {
                      return x.at_ms == y.at_ms && x.isBreak == y.isBreak && x.key == y.key;
                    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedScript script = parseScript(text);
  const auto lines = static_cast<long>(std::count(text.begin(), text.end(), '\n') + 1);
  if (!script.ok()) {
    if (!script.events.empty()) fuzz::fail("a script with errors gave events");
    if (script.errors.size() != std::min(script.badLines, kMaxReportedErrors)) {
      fuzz::fail("%zu errors described of %zu", script.errors.size(), script.badLines);
    }
    long previous = 0;
    for (const std::string& error : script.errors) {
      long line = 0;
      int used = 0;
      if (std::sscanf(error.c_str(), "line %ld: %n", &line, &used) != 1 || used == 0 || line < 1 ||
          line > lines || line <= previous) {
        fuzz::fail("error \"%s\" names no line of the script", error.c_str());
      }
      previous = line;
    }
    return 0;
  }
  int64_t previous_ms = 0;
  for (const ScriptEvent& event : script.events) {
    if (event.at_ms < previous_ms || event.at_ms > 1'000'000'000'000) {
      fuzz::fail("event at %lld ms after one at %lld ms", static_cast<long long>(event.at_ms),
                 static_cast<long long>(previous_ms));
    }
    if (event.line < 1 || event.line > lines) fuzz::fail("event on line %d", event.line);
    previous_ms = event.at_ms;
  }
  const std::string printed = printScript(script.events);
  const ParsedScript again = parseScript(printed);
  if (!again.ok()) {
    fuzz::fail("the printed script does not parse: %s\n%s", again.errors.front().c_str(),
               printed.c_str());
  }
  if (!sameEvents(script.events, again.events)) {
    fuzz::fail("the printed script parses to other events:\n%s", printed.c_str());
  }
  return 0;
}
