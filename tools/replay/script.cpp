#include "tools/replay/script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/cp866.h"
#include "platform/pc_keys.h"
#include "platform/utf8.h"

namespace quorvalent::replay {
namespace {

// A time past this (about 31 years) is a typing mistake; the limit also keeps
// relative times from overflowing.
constexpr int64_t kMaxTime_ms = 1'000'000'000'000;

struct LineError {
  std::string message;
};

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

// "U+0416": at least four hexadecimal digits.
std::string unicodeName(char32_t cp) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "U+";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const int digit = static_cast<int>((cp >> shift) & 0xF);
    if (digit != 0 || shift < 16) started = true;
    if (started) out += kDigits[digit];
  }
  return out;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted string starting at line[pos] == '"': its CP866 bytes. pos ends
// after the closing quote.
std::string parseQuoted(std::string_view line, std::size_t& pos) {
  std::string bytes;
  ++pos;  // opening quote
  for (;;) {
    if (pos >= line.size()) throw LineError{"the quoted string has no closing quote"};
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      break;
    }
    if (c == '\\') {
      if (pos + 1 >= line.size()) throw LineError{"the quoted string has no closing quote"};
      const char e = line[pos + 1];
      if (e == '"' || e == '\\') {
        bytes += e;
        pos += 2;
        continue;
      }
      if (e == 'x') {
        const int hi = pos + 2 < line.size() ? hexValue(line[pos + 2]) : -1;
        const int lo = pos + 3 < line.size() ? hexValue(line[pos + 3]) : -1;
        if (hi < 0 || lo < 0) throw LineError{"\\x needs two hexadecimal digits"};
        const int byte = hi * 16 + lo;
        if (byte == 0) throw LineError{"\\x00 is not a key"};
        bytes += static_cast<char>(byte);
        pos += 4;
        continue;
      }
      throw LineError{std::string("unknown escape \\") + e + " (use \\\", \\\\ or \\xHH)"};
    }
    char32_t cp = 0;
    const std::size_t length = decodeUtf8(line, pos, cp);
    if (length == 0) throw LineError{"the quoted string is not valid UTF-8"};
    const int byte = unicodeToCp866(cp);
    if (byte <= 0) {
      throw LineError{"'" + std::string(line.substr(pos, length)) + "' (" + unicodeName(cp) +
                      ") is not in code page 866"};
    }
    pos += length;
    bytes += static_cast<char>(byte);
  }
  if (pos < line.size() && !isSpace(line[pos]) && line[pos] != '#') {
    throw LineError{"a space must follow the closing quote"};
  }
  return bytes;
}

// What Shift gives on the digit row of a US keyboard.
constexpr std::array<char, 10> kShiftedDigits = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};

// The character a key name types when the key gives text.
std::optional<char> typedCharacter(std::string_view name, const KeyMods& mods) {
  if (name == "Space") return ' ';
  if (name.size() != 1) return std::nullopt;
  const char c = name[0];
  if (std::isalpha(static_cast<unsigned char>(c))) {
    return mods.shift ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    return mods.shift ? kShiftedDigits[static_cast<std::size_t>(c - '0')] : c;
  }
  return std::nullopt;
}

// A key name or combination such as Enter, q, Ctrl+Q or Shift+Tab.
ScriptEvent parseKeyToken(std::string_view token) {
  KeyMods mods;
  std::string_view rest = token;
  for (;;) {
    const std::size_t plus = rest.find('+');
    if (plus == std::string_view::npos) break;
    const std::string_view mod = rest.substr(0, plus);
    bool* flag = nullptr;
    if (mod == "Ctrl") flag = &mods.ctrl;
    if (mod == "Alt") flag = &mods.alt;
    if (mod == "Shift") flag = &mods.shift;
    if (flag == nullptr) {
      throw LineError{"'" + std::string(mod) + "' in '" + std::string(token) +
                      "' is not Ctrl, Alt or Shift"};
    }
    if (*flag) throw LineError{"'" + std::string(token) + "' names " + std::string(mod) + " twice"};
    *flag = true;
    rest = rest.substr(plus + 1);
  }
  if (rest.empty()) throw LineError{"'" + std::string(token) + "' names no key"};
  const std::optional<int> usage = hidUsageForName(rest);
  if (!usage) throw LineError{"unknown key name '" + std::string(rest) + "'"};
  const TranslatedKey translated = translateKeyDown(*usage, mods);
  ScriptEvent event;
  switch (translated.action) {
    case KeyAction::kKey:
      event.key = translated.key;
      return event;
    case KeyAction::kBreak:
      event.isBreak = true;
      return event;
    case KeyAction::kText:
      if (const auto c = typedCharacter(rest, mods)) {
        event.key = characterKey(static_cast<uint8_t>(*c));
        return event;
      }
      throw LineError{"'" + std::string(token) +
                      "' types a character: write it as a quoted string"};
    case KeyAction::kPause:
      throw LineError{"'" + std::string(token) +
                      "' would halt the PC until the next key; scripts " + "cannot use it"};
    case KeyAction::kNone:
      break;
  }
  throw LineError{"'" + std::string(token) + "' gives no key"};
}

int64_t parseTime(std::string_view token, int64_t previous_ms) {
  const bool relative = !token.empty() && token[0] == '+';
  const std::string_view digits = relative ? token.substr(1) : token;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      !std::isdigit(static_cast<unsigned char>(digits[0]))) {
    throw LineError{"'" + std::string(token) +
                    "' is not a time (milliseconds, or +milliseconds after the previous line)"};
  }
  // Checked before adding: value may be anything up to INT64_MAX.
  if (value > kMaxTime_ms || (relative && value > kMaxTime_ms - previous_ms)) {
    throw LineError{"the time " + std::string(token) + " is too far off"};
  }
  const int64_t at_ms = relative ? previous_ms + value : value;
  if (at_ms < previous_ms) {
    throw LineError{"the time " + std::to_string(at_ms) + " is before the previous line's " +
                    std::to_string(previous_ms)};
  }
  return at_ms;
}

// One line: its events go to sink as they are read (nothing for blank and
// comment lines). previous_ms is updated.
void parseLine(std::string_view line, int line_number, int64_t& previous_ms,
               const EventSink& sink) {
  std::size_t events = 0;
  auto add = [&](const ScriptEvent& event) {
    ++events;
    if (sink) sink(event);
  };
  std::size_t pos = 0;
  auto skipSpace = [&] {
    while (pos < line.size() && isSpace(line[pos])) ++pos;
  };
  auto atEnd = [&] { return pos >= line.size() || line[pos] == '#'; };
  auto bareToken = [&] {
    const std::size_t start = pos;
    while (pos < line.size() && !isSpace(line[pos]) && line[pos] != '#' && line[pos] != '"') ++pos;
    if (pos < line.size() && line[pos] == '"') {
      throw LineError{"a quote inside '" + std::string(line.substr(start, pos - start + 1)) +
                      "': put a space before a quoted string"};
    }
    return line.substr(start, pos - start);
  };

  skipSpace();
  if (atEnd()) return;
  if (line[pos] == '"') throw LineError{"a line starts with its time"};
  const int64_t at_ms = parseTime(bareToken(), previous_ms);
  for (;;) {
    skipSpace();
    if (atEnd()) break;
    if (line[pos] == '"') {
      for (char byte : parseQuoted(line, pos)) {
        add({at_ms, false, characterKey(static_cast<uint8_t>(byte)), line_number});
      }
    } else {
      ScriptEvent event = parseKeyToken(bareToken());
      event.at_ms = at_ms;
      event.line = line_number;
      add(event);
    }
  }
  if (events == 0) throw LineError{"the time " + std::to_string(at_ms) + " has no keys"};
  previous_ms = at_ms;
}

// Typed characters are written in quotes; control characters and keys
// without a character code by name.
bool quotable(uint8_t ascii) {
  return ascii > 0x20 && ascii != 0x7F;
}

// A character inside quotes: itself, or its escape.
void appendQuoted(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  if (byte == '"' || byte == '\\') {
    out += '\\';
    out += static_cast<char>(byte);
  } else if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
  } else if (byte >= 0x80 && byte != 0xFF) {
    out += utf8FromCp866(std::string_view(reinterpret_cast<const char*>(&byte), 1));
  } else {
    // Control bytes, and 0xFF: a no-break space, invisible in a script.
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
}

// The first name and modifiers that give a key: plain keys before
// combinations, a letter in a combination as a capital (Ctrl+Q).
std::optional<std::string> keyName(PcKey key) {
  struct Named {
    PcKey key;
    std::string name;
  };
  static const std::vector<Named> kNamed = [] {
    std::vector<Named> named;
    constexpr std::array<KeyMods, 8> kCombinations = {{{},
                                                       {true, false, false},
                                                       {false, true, false},
                                                       {false, false, true},
                                                       {true, true, false},
                                                       {true, false, true},
                                                       {false, true, true},
                                                       {true, true, true}}};
    for (const KeyMods& mods : kCombinations) {
      for (int usage = 0; usage < 256; ++usage) {
        const auto name = nameForHidUsage(usage);
        const TranslatedKey translated = translateKeyDown(usage, mods);
        if (!name || translated.action != KeyAction::kKey) continue;
        std::string token;
        if (mods.ctrl) token += "Ctrl+";
        if (mods.alt) token += "Alt+";
        if (mods.shift) token += "Shift+";
        for (const char c : *name) {
          token += name->size() == 1 ? static_cast<char>(std::toupper(c)) : c;
        }
        named.push_back({translated.key, token});
      }
    }
    return named;
  }();
  if (key.ascii == ' ') return "Space";
  // Which key gave a character does not matter once it is queued.
  if (key.ascii != 0) key = characterKey(key.ascii);
  for (const Named& named : kNamed) {
    if (named.key == key) return named.name;
  }
  return std::nullopt;
}

}  // namespace

std::string printScript(const std::vector<ScriptEvent>& events) {
  std::string text;
  bool quoting = false;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const ScriptEvent& event = events[i];
    if (i == 0 || events[i - 1].at_ms != event.at_ms) {
      if (quoting) text += '"';
      quoting = false;
      if (i != 0) text += '\n';
      text += std::to_string(event.at_ms);
    }
    if (!event.isBreak && quotable(event.key.ascii)) {
      if (!quoting) text += " \"";
      quoting = true;
      appendQuoted(text, event.key.ascii);
      continue;
    }
    if (quoting) text += '"';
    quoting = false;
    text += ' ';
    if (event.isBreak) {
      text += "Ctrl+Break";
    } else if (const auto name = keyName(event.key)) {
      text += *name;
    } else if (event.key.ascii != 0) {  // a control byte no key gives
      text += '"';
      appendQuoted(text, event.key.ascii);
      text += '"';
    } else {
      throw std::invalid_argument("no key name gives " + std::to_string(event.key.ascii) + " " +
                                  std::to_string(event.key.scan));
    }
  }
  if (quoting) text += '"';
  if (!events.empty()) text += '\n';
  return text;
}

ParsedScript parseScript(std::string_view text) {
  std::vector<ScriptEvent> events;
  ParsedScript script =
      parseScript(text, [&](const ScriptEvent& event) { events.push_back(event); });
  if (script.ok()) script.events = std::move(events);
  return script;
}

ParsedScript parseScript(std::string_view text, const EventSink& sink) {
  ParsedScript script;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  int64_t previous_ms = 0;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      parseLine(line, line_number, previous_ms, sink);
    } catch (const LineError& error) {
      if (script.errors.size() < kMaxReportedErrors) {
        script.errors.push_back("line " + std::to_string(line_number) + ": " + error.message);
      }
      ++script.badLines;
    }
  }
  return script;
}

}  // namespace quorvalent::replay
