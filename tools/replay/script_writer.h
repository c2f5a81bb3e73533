#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "tools/replay/script.h"

namespace quorvalent::replay {

// A script line that the parser reads back as these events at at_ms:
// characters in quoted strings, other keys by name. Every key the PC's
// keyboard gives has a spelling.
std::string formatScriptLine(int64_t at_ms, std::span<const ScriptEvent> events);

}  // namespace quorvalent::replay
