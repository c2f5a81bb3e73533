#include "tools/replay/script_writer.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/pc_keys.h"

namespace quorvalent::replay {
namespace {

// Typed characters go in quotes; control characters and keys without a
// character code go by name.
bool quotable(uint8_t ascii) {
  return ascii > 0x20 && ascii != 0x7F;
}

struct Spelling {
  PcKey key;
  std::string token;
};

// Each key that is not a typed character, by the first name and modifier
// that give it: plain names before combinations.
const std::vector<Spelling>& specialKeys() {
  static const std::vector<Spelling> table = [] {
    std::vector<std::string> names = {"Enter",  "Esc",    "Tab",   "Backspace", "Up",    "Down",
                                      "Left",   "Right",  "Home",  "End",       "PgUp",  "PgDn",
                                      "Insert", "Delete", "Space", "Minus",     "Equals"};
    for (int f = 1; f <= 12; ++f) names.push_back(std::to_string(f).insert(0, 1, 'F'));
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    struct Modifier {
      std::string_view prefix;
      KeyMods mods;
    };
    const std::array<Modifier, 4> modifiers = {{{"", {}},
                                                {"Shift+", {.shift = true}},
                                                {"Ctrl+", {.ctrl = true}},
                                                {"Alt+", {.alt = true}}}};
    std::vector<Spelling> out;
    for (const Modifier& modifier : modifiers) {
      for (const std::string& name : names) {
        const auto usage = hidUsageForName(name);
        if (!usage) continue;
        const TranslatedKey translated = translateKeyDown(*usage, modifier.mods);
        if (translated.action != KeyAction::kKey || quotable(translated.key.ascii)) continue;
        bool known = false;
        for (const Spelling& s : out) known = known || s.key == translated.key;
        if (!known) out.push_back({translated.key, std::string(modifier.prefix) + name});
      }
    }
    return out;
  }();
  return table;
}

void appendQuotedByte(std::string& out, uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (byte == '"' || byte == '\\') {
    out += '\\';
    out += static_cast<char>(byte);
  } else if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
  } else if (byte >= 0x80 && byte != 0xFF) {
    out += utf8FromCp866(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  } else {
    // Control bytes, and 0xFF (a no-break space, invisible in a script).
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
  }
}

std::string tokenFor(const ScriptEvent& event) {
  if (event.isBreak) return "Ctrl+Break";
  if (event.key.ascii == ' ') return "Space";
  const PcKey key = event.key.ascii != 0 ? characterKey(event.key.ascii) : event.key;
  for (const Spelling& s : specialKeys()) {
    if (s.key == key) return s.token;
  }
  if (event.key.ascii != 0) {  // a control byte no key gives
    std::string quoted = "\"";
    appendQuotedByte(quoted, event.key.ascii);
    return quoted + '"';
  }
  // No keyboard gives such a key; the parser refuses the name loudly.
  return "unnamed-scan-" + std::to_string(event.key.scan);
}

}  // namespace

std::string formatScriptLine(int64_t at_ms, std::span<const ScriptEvent> events) {
  std::string line = std::to_string(at_ms);
  bool quoting = false;
  for (const ScriptEvent& event : events) {
    if (!event.isBreak && quotable(event.key.ascii)) {
      if (!quoting) line += " \"";
      quoting = true;
      appendQuotedByte(line, event.key.ascii);
      continue;
    }
    if (quoting) line += '"';
    quoting = false;
    line += ' ';
    line += tokenFor(event);
  }
  if (quoting) line += '"';
  return line;
}

}  // namespace quorvalent::replay
