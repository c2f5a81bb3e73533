#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/pc_key.h"

namespace quorvalent::replay {

// One input of a key script: a key, or Ctrl+Break, available from at_ms on.
struct ScriptEvent {
  int64_t at_ms = 0;
  bool isBreak = false;
  PcKey key{};
  int line = 0;  // where it was written, for messages

  friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

// How many bad lines a parse describes; the rest are only counted.
inline constexpr std::size_t kMaxReportedErrors = 20;

struct ParsedScript {
  std::vector<ScriptEvent> events;  // in time order, as written
  // Empty when the whole script is good; else one "line N: ..." for each of
  // the first kMaxReportedErrors bad lines.
  std::vector<std::string> errors;
  std::size_t badLines = 0;  // all of them

  bool ok() const { return badLines == 0; }
};

// Parses a whole script (UTF-8 text). A script with any bad line gives no
// events.
ParsedScript parseScript(std::string_view text);

// The same, handing each event to sink as it is read instead of keeping it,
// so that a long script needs no copy of its events. Events of a script with
// bad lines are handed on too: check ok() before using them.
using EventSink = std::function<void(const ScriptEvent&)>;
ParsedScript parseScript(std::string_view text, const EventSink& sink);

// The events as a script that parses back to them: one line per moment,
// characters as quoted strings, other keys by name. Throws
// std::invalid_argument for a key no script can write.
std::string printScript(const std::vector<ScriptEvent>& events);

}  // namespace quorvalent::replay
