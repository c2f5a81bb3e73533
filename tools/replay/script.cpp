/*
 * Turns the text of a key script into timed events, and events back into a script. parseScript
 * splits the text into lines; parseLine reads a line's time, then passes quoted text to
 * parseQuoted and bare words to parseKeyToken, and each event goes to the sink as soon as it is
 * read. A bad line does not stop the lines after it: its reason comes back in why, and relative
 * times go on from the last good line. printScript goes the other way, choosing for each event
 * between a quoted character and a key name.
 */
#include "tools/replay/script.h"

#include <array>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/base/cp866.h"
#include "platform/base/key_translation.h"
#include "platform/base/utf8.h"
#include "tools/replay/key_names.h"

namespace quorvalent::replay {
namespace {

// A time past this (about 31 years) is a typing mistake; the limit also keeps
// relative times from overflowing.
constexpr int64_t kMaxTime_ms = 1'000'000'000'000;

// Why a line is bad, from its pieces: set once, and the parse of the line
// stops (false). Not an exception: a pasted file may have millions of bad
// lines.
[[gnu::cold]] bool fail(std::string& why, std::initializer_list<std::string_view> pieces) {
  // why is emptied first, so no piece may be a view of it. Pieces may view temporaries, such as
  // the result of std::to_string: these live until the call is over, and why keeps a copy.
  why.clear();
  for (std::string_view piece : pieces) why += piece;
  return false;
}

bool isSpace(char c) {
  return c == ' ' || c == '\t';
}

// "U+0416": at least four hexadecimal digits.
std::string unicodeName(char32_t cp) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out = "U+";
  bool started = false;
  // Six digits are looked at, and zeros among the first two are dropped. 0x416 has zeros at shifts
  // 20 and 16, so writing starts at shift 12 with 0416; 0x1F3BE starts at shift 16 and gives
  // U+1F3BE.
  for (int shift = 20; shift >= 0; shift -= 4) {
    const int digit = static_cast<int>((cp >> shift) & 0xF);
    if (digit != 0 || shift < 16) started = true;
    if (started) out += kDigits[digit];
  }
  return out;
}

// The digit's value, or -1 for any other character; parseQuoted uses the same -1 for a digit that
// would lie past the end of the line.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A quoted string starting at line[pos] == '"': its CP866 bytes go on the
// end of bytes. pos ends after the closing quote.
bool parseQuoted(std::string_view line, std::size_t& pos, std::string& bytes, std::string& why) {
  // When this returns false, bytes may already hold part of the string, and the caller must drop
  // it. No zero byte gets in: the \x escape and the code page lookup both refuse one.
  ++pos;  // opening quote
  for (;;) {
    if (pos >= line.size()) return fail(why, {"the quoted string has no closing quote"});
    const char c = line[pos];
    if (c == '"') {
      ++pos;
      break;
    }
    if (c == '\\') {
      if (pos + 1 >= line.size()) return fail(why, {"the quoted string has no closing quote"});
      const char e = line[pos + 1];
      if (e == '"' || e == '\\') {
        bytes += e;
        pos += 2;
        continue;
      }
      if (e == 'x') {
        const int hi = pos + 2 < line.size() ? hexValue(line[pos + 2]) : -1;
        const int lo = pos + 3 < line.size() ? hexValue(line[pos + 3]) : -1;
        if (hi < 0 || lo < 0) return fail(why, {"\\x needs two hexadecimal digits"});
        // \x41 gives 4 * 16 + 1 = 65, the letter A. The byte is taken as it stands, without the
        // code page lookup that plain characters go through.
        const int byte = hi * 16 + lo;
        if (byte == 0) return fail(why, {"\\x00 is not a key"});
        bytes += static_cast<char>(byte);
        pos += 4;
        continue;
      }
      return fail(why,
                  {"unknown escape \\", std::string_view(&e, 1), " (use \\\", \\\\ or \\xHH)"});
    }
    char32_t cp = 0;
    // A character may take several bytes of the line and still gives one byte: a Cyrillic letter
    // is two bytes of UTF-8 and one key. pos moves on only after the lookup, so the message can
    // still show the character.
    const std::size_t length = decodeUtf8(line, pos, cp);
    if (length == 0) return fail(why, {"the quoted string is not valid UTF-8"});
    const int byte = unicodeToCp866(cp);
    if (byte <= 0) {
      return fail(why, {"'", line.substr(pos, length), "' (", unicodeName(cp),
                        ") is not in code page 866"});
    }
    pos += length;
    bytes += static_cast<char>(byte);
  }
  // Checked here because parseLine would otherwise read "ab"Enter as two pieces. A comment or the
  // end of the line may follow the quote directly.
  if (pos < line.size() && !isSpace(line[pos]) && line[pos] != '#') {
    return fail(why, {"a space must follow the closing quote"});
  }
  return true;
}

// What Shift gives on the digit row of a US keyboard.
constexpr std::array<char, 10> kShiftedDigits = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};

// The character a key name types when the key gives text.
std::optional<char> typedCharacter(std::string_view name, const KeyMods& mods) {
  // Space is the one longer name that gives a character here. Others, such as Minus, give none,
  // and parseKeyToken then asks for a quoted string.
  if (name == "Space") return ' ';
  if (name.size() != 1) return std::nullopt;
  const char c = name[0];
  if (std::isalpha(static_cast<unsigned char>(c))) {
    // Without Shift the letter keeps the case it was written in: q gives q, while Q and Shift+q
    // both give Q.
    return mods.shift ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
  }
  if (std::isdigit(static_cast<unsigned char>(c))) {
    // The digit is the index: Shift+2 takes entry 2, the @ sign.
    return mods.shift ? kShiftedDigits[static_cast<std::size_t>(c - '0')] : c;
  }
  return std::nullopt;
}

// A key name or combination such as Enter, q, Ctrl+Q or Shift+Tab.
bool parseKeyToken(std::string_view token, ScriptEvent& event, std::string& why) {
  KeyMods mods;
  std::string_view rest = token;
  for (;;) {
    // Each turn takes what stands before the next plus sign as a modifier, so Ctrl+Shift+Tab
    // leaves Tab in rest. A plus sign can therefore not be named as a key; it has to be typed in
    // quotes.
    const std::size_t plus = rest.find('+');
    if (plus == std::string_view::npos) break;
    const std::string_view mod = rest.substr(0, plus);
    bool* flag = nullptr;
    if (mod == "Ctrl") flag = &mods.ctrl;
    if (mod == "Alt") flag = &mods.alt;
    if (mod == "Shift") flag = &mods.shift;
    if (flag == nullptr) {
      return fail(why, {"'", mod, "' in '", token, "' is not Ctrl, Alt or Shift"});
    }
    if (*flag) return fail(why, {"'", token, "' names ", mod, " twice"});
    *flag = true;
    rest = rest.substr(plus + 1);
  }
  // Ctrl+ with nothing after it ends here.
  if (rest.empty()) return fail(why, {"'", token, "' names no key"});
  const std::optional<int> usage = hidUsageForName(rest);
  if (!usage) return fail(why, {"unknown key name '", rest, "'"});
  // The modifiers can change what a key does, so the choice is made on the translated action and
  // not on the name. Only key or isBreak is set in the event; its time and line are left to
  // parseLine.
  const TranslatedKey translated = translateKeyDown(*usage, mods);
  switch (translated.action) {
    case KeyAction::kKey:
      event.key = translated.key;
      return true;
    case KeyAction::kBreak:
      event.isBreak = true;
      return true;
    case KeyAction::kText:
      if (const auto c = typedCharacter(rest, mods)) {
        event.key = characterKey(static_cast<uint8_t>(*c));
        return true;
      }
      return fail(why, {"'", token, "' types a character: write it as a quoted string"});
    case KeyAction::kPause:
      return fail(why,
                  {"'", token, "' would halt the PC until the next key; scripts cannot use it"});
    case KeyAction::kFullscreen:
    case KeyAction::kScreenshot:
    case KeyAction::kHints:
      return fail(why, {"'", token, "' is the window's own key and never reaches the game"});
    case KeyAction::kNone:
      break;
  }
  return fail(why, {"'", token, "' gives no key"});
}

bool parseTime(std::string_view token, int64_t previous_ms, int64_t& at_ms, std::string& why) {
  const bool relative = !token.empty() && token[0] == '+';
  const std::string_view digits = relative ? token.substr(1) : token;
  int64_t value = 0;
  // from_chars takes a minus sign but no plus sign. The test of the first character refuses -5,
  // and ++5 fails because one plus is still there. A number too large for int64_t also counts as
  // not a time.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
      !std::isdigit(static_cast<unsigned char>(digits[0]))) {
    return fail(why, {"'", token,
                      "' is not a time (milliseconds, or +milliseconds after the previous line)"});
  }
  // Checked before adding: value may be anything up to INT64_MAX.
  if (value > kMaxTime_ms || (relative && value > kMaxTime_ms - previous_ms)) {
    // previous_ms comes from an accepted line, so it is at most kMaxTime_ms and the subtraction in
    // the test cannot go below zero.
    return fail(why, {"the time ", token, " is too far off"});
  }
  at_ms = relative ? previous_ms + value : value;
  // Equal times are allowed: after a line at 1500, +250 gives 1750 and 1500 is taken again, but
  // 1499 is refused.
  if (at_ms < previous_ms) {
    return fail(why, {"the time ", std::to_string(at_ms), " is before the previous line's ",
                      std::to_string(previous_ms)});
  }
  return true;
}

// One line: its events go to sink as they are read (nothing for blank and
// comment lines). previous_ms is updated; false with why for a bad line.
bool parseLine(std::string_view line, int line_number, int64_t& previous_ms, const EventSink& sink,
               std::string& why) {
  std::size_t events = 0;
  auto add = [&](const ScriptEvent& event) {
    // Counted with or without a sink, so a run that only checks the script finds the same bad
    // lines.
    ++events;
    // An event is not taken back when a later word of its line is bad: 100 q Nokey sends q and
    // then fails. A caller that wants all or nothing must check the script first or collect the
    // events.
    if (sink) sink(event);
  };
  std::size_t pos = 0;
  auto skipSpace = [&] {
    while (pos < line.size() && isSpace(line[pos])) ++pos;
  };
  auto atEnd = [&] { return pos >= line.size() || line[pos] == '#'; };
  // Called only where a character other than a space, # or a quote stands, so the token is not
  // empty and the loop below moves forward. A # ends the token: Enter#x is Enter and a comment.
  auto bareToken = [&](std::string_view& token) {
    const std::size_t start = pos;
    while (pos < line.size() && !isSpace(line[pos]) && line[pos] != '#' && line[pos] != '"') ++pos;
    if (pos < line.size() && line[pos] == '"') {
      return fail(why, {"a quote inside '", line.substr(start, pos - start + 1),
                        "': put a space before a quoted string"});
    }
    token = line.substr(start, pos - start);
    return true;
  };

  skipSpace();
  if (atEnd()) return true;
  if (line[pos] == '"') return fail(why, {"a line starts with its time"});
  std::string_view token;
  int64_t at_ms = 0;
  // The time is judged before any key is read, so a line with a bad time sends nothing to the
  // sink.
  if (!bareToken(token) || !parseTime(token, previous_ms, at_ms, why)) return false;
  std::string bytes;
  for (;;) {
    skipSpace();
    if (atEnd()) break;
    if (line[pos] == '"') {
      // parseQuoted adds to the end of bytes, so the text of an earlier string on the line has to
      // go first.
      bytes.clear();
      if (!parseQuoted(line, pos, bytes, why)) return false;
      // One event for each byte, at the line's time: 200 "hi" Enter makes three events at 200.
      for (char byte : bytes) {
        add({at_ms, false, characterKey(static_cast<uint8_t>(byte)), line_number});
      }
    } else {
      // A new event for each word, since parseKeyToken sets only one of key and isBreak and would
      // leave the other from the word before.
      ScriptEvent event;
      if (!bareToken(token) || !parseKeyToken(token, event, why)) return false;
      event.at_ms = at_ms;
      event.line = line_number;
      add(event);
    }
  }
  // An empty string types nothing, so a line with only a time and "" is refused as well.
  if (events == 0) return fail(why, {"the time ", std::to_string(at_ms), " has no keys"});
  // Set only once the whole line is good: after a good line at 100 and a bad one at 900, +50 means
  // 150.
  previous_ms = at_ms;
  return true;
}

// Typed characters are written in quotes; control characters and keys
// without a character code by name.
bool quotable(uint8_t ascii) {
  // 0x20 is left out so that a space is written as Space. A key without a character code has 0
  // here and goes by name too.
  return ascii > 0x20 && ascii != 0x7F;
}

// A character inside quotes: itself, or its escape.
void appendQuoted(std::string& out, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // These two would end the string or start an escape when the script is read again.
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
    // Two digits in each case, as parseQuoted requires: 0x09 becomes \x09.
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
  // Built on the first call and kept, as it takes 8 * 256 translations.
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
    // The modifiers are the outer loop, so the entries of one combination stand together and the
    // plain keys come first. The search below takes the first match and so prefers the shortest
    // way to press a key.
    for (const KeyMods& mods : kCombinations) {
      for (int usage = 0; usage < 256; ++usage) {
        const auto name = nameForHidUsage(usage);
        const TranslatedKey translated = translateKeyDown(usage, mods);
        // Keys that give text, a break or a window action are left out: the table is only for
        // those parseKeyToken accepts as kKey.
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
  // Answered before the table, since typedCharacter is what gives Space its character when a
  // script is read.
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
    // A new line starts whenever the time differs from the event before. Events are neither sorted
    // nor checked here, and parseTime refuses a line whose time goes back, so they should come in
    // order of time.
    if (i == 0 || events[i - 1].at_ms != event.at_ms) {
      // An open string has to be closed before the line ends, as parseQuoted does not read past
      // it.
      if (quoting) text += '"';
      quoting = false;
      if (i != 0) text += '\n';
      text += std::to_string(event.at_ms);
    }
    if (!event.isBreak && quotable(event.key.ascii)) {
      // Characters in a row share one string. At 100, h, i and Enter give 100 "hi" Enter; a, a
      // space and b give "a" Space "b".
      if (!quoting) text += " \"";
      quoting = true;
      appendQuoted(text, event.key.ascii);
      continue;
    }
    if (quoting) text += '"';
    quoting = false;
    text += ' ';
    // Tested before the key is looked at, so the key of a break event does not matter.
    if (event.isBreak) {
      text += "Ctrl+Break";
    } else if (const auto name = keyName(event.key)) {
      text += *name;
    } else if (event.key.ascii != 0) {  // a control byte no key gives
      // Written as a string of its own, already closed, so quoting stays false and the next
      // character opens another after a space.
      text += '"';
      appendQuoted(text, event.key.ascii);
      text += '"';
    } else {
      // With no character code and no name, a script has no way to write the key. The text made so
      // far is lost with the exception.
      throw std::invalid_argument("no key name gives " + std::to_string(event.key.ascii) + " " +
                                  std::to_string(event.key.scan));
    }
  }
  // The last string has no later event to close it.
  if (quoting) text += '"';
  if (!events.empty()) text += '\n';
  return text;
}

ParsedScript parseScript(std::string_view text) {
  std::vector<ScriptEvent> events;
  ParsedScript script =
      parseScript(text, [&](const ScriptEvent& event) { events.push_back(event); });
  // The sink has also collected events from before and after any bad line; they are handed over
  // only when the whole script is good.
  if (script.ok()) script.events = std::move(events);
  return script;
}

// The events go only to the sink, and script.events stays empty. An empty sink makes this a check
// of the script alone.
ParsedScript parseScript(std::string_view text, const EventSink& sink) {
  ParsedScript script;
  // A UTF-8 byte order mark would otherwise become part of the first line's time and make it bad.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // A relative time on the first line counts from 0: +500 is 500.
  int64_t previous_ms = 0;
  int line_number = 0;
  std::string why;
  while (!text.empty()) {
    ++line_number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // A last line without a newline is still read, and a newline at the very end does not make one
    // more line. Since at least one character goes each turn, the loop ends.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Lines that end in \r\n are read like those that end in \n.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!parseLine(line, line_number, previous_ms, sink, why)) {
      // The messages kept are limited but badLines counts each bad line, so a caller can tell how
      // many more there were.
      if (script.errors.size() < kMaxReportedErrors) {
        script.errors.push_back("line " + std::to_string(line_number) + ": " + why);
      }
      ++script.badLines;
    }
  }
  return script;
}

}  // namespace quorvalent::replay
