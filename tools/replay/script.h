#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc_key.h"

namespace quorvalent::replay {

// One input of a key script: a key, or Ctrl+Break, available from at_ms on.
struct ScriptEvent {
  int64_t at_ms = 0;
  bool isBreak = false;
  PcKey key{};
  int line = 0;  // where it was written, for messages

  friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

struct ParsedScript {
  std::vector<ScriptEvent> events;  // in time order, as written
  // Empty when the whole script is good; else one "line N: ..." per bad line.
  std::vector<std::string> errors;

  bool ok() const { return errors.empty(); }
};

// Parses a whole script (UTF-8 text). Every bad line is reported; a script
// with any bad line gives no events.
ParsedScript parseScript(std::string_view text);

// The events as a script that parses back to them: one line per moment,
// characters as quoted strings, other keys by name. Throws
// std::invalid_argument for a key no script can write.
std::string printScript(const std::vector<ScriptEvent>& events);

}  // namespace quorvalent::replay
