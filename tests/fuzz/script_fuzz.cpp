// The replay tool's script parser: any bytes give a script or errors naming
// lines, and a script printed back parses to the same events. The messages
// the tool makes of the bytes hold no control characters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/printable.h"
#include "platform/base/utf8.h"
#include "tests/fuzz/draw_check.h"
#include "tools/replay/script.h"

using namespace quorvalent;
using namespace quorvalent::replay;

namespace {

// Length counts too: the four-iterator std::equal is false when one list is longer. The source
// line of an event is left out, as the printed script may place it on another line.
bool sameEvents(const std::vector<ScriptEvent>& a, const std::vector<ScriptEvent>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const ScriptEvent& x, const ScriptEvent& y) {
                      return x.at_ms == y.at_ms && x.isBreak == y.isBreak && x.key == y.key;
                    });
}

// What a message shows is UTF-8 without C0, DEL or C1 controls.
void expectPrintable(std::string_view message) {
  const std::string shown = printable(message);
  for (std::size_t pos = 0; pos < shown.size();) {
    char32_t cp = 0;
    const std::size_t length = decodeUtf8(shown, pos, cp);
    // The test is on code points, not bytes: C3 80 holds the byte 80 but decodes to U+00C0 and
    // passes, while C2 85 decodes to U+0085 and fails. A length of 0 must be caught here, since
    // pos would then never advance.
    if (length == 0 || cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) {
      fuzz::fail("a message shows byte %02X at %zu: %s", static_cast<uint8_t>(shown[pos]), pos,
                 shown.c_str());
    }
    pos += length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedScript script = parseScript(text);
  // An upper bound for line numbers: "a\nb\n" gives 3, and empty input gives 1.
  const auto lines = static_cast<long>(std::count(text.begin(), text.end(), '\n') + 1);
  if (!script.ok()) {
    if (!script.events.empty()) fuzz::fail("a script with errors gave events");
    // badLines counts past the cap, while the descriptions stop at kMaxReportedErrors.
    if (script.errors.size() != std::min(script.badLines, kMaxReportedErrors)) {
      fuzz::fail("%zu errors described of %zu", script.errors.size(), script.badLines);
    }
    long previous = 0;
    for (const std::string& error : script.errors) {
      long line = 0;
      int used = 0;
      // %n does not add to sscanf's result, so a missing colon still returns 1 and shows only as
      // used left at 0. Line numbers must rise strictly, so no line is reported twice.
      if (std::sscanf(error.c_str(), "line %ld: %n", &line, &used) != 1 || used == 0 || line < 1 ||
          line > lines || line <= previous) {
        fuzz::fail("error \"%s\" names no line of the script", error.c_str());
      }
      previous = line;
      expectPrintable(error);
    }
    // The raw input goes through as well, whether or not it is valid UTF-8.
    expectPrintable(text);
    return 0;
  }
  int64_t previous_ms = 0;
  for (const ScriptEvent& event : script.events) {
    // Events may share a time, but none may go back or start below 0.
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
