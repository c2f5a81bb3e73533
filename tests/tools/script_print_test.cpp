/*
 * Checks that what printScript writes, parseScript reads back as the same events, and that the
 * text is spelled as expected. The events come from everyKey or from a table, get one common time
 * in printAt and are printed as a single line. That line is then parsed and compared with the
 * events, or held against a literal. Keys are tried one at a time and also all together, because
 * neighbours on a line can share a quoted string.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/key_translation.h"
#include "tools/replay/script.h"

namespace quorvalent::replay {
namespace {

ScriptEvent key(PcKey k) {
  return {.key = k};
}

// One line: the events, all at at_ms.
std::string printAt(int64_t at_ms, std::vector<ScriptEvent> events) {
  // The list came in by value, so stamping the time leaves the caller's events alone.
  for (ScriptEvent& event : events) event.at_ms = at_ms;
  return printScript(events);
}

// Every key a keyboard can give: each physical key under each modifier, as
// the backends translate them, and every character a layout can type.
std::vector<ScriptEvent> everyKey() {
  std::vector<ScriptEvent> out;
  for (int usage = 0; usage < 256; ++usage) {
    // The four low bits are the modifiers: 5 is Shift with Alt, 8 is Num Lock alone.
    for (int mods = 0; mods < 16; ++mods) {
      const TranslatedKey t = translateKeyDown(usage, {.shift = (mods & 1) != 0,
                                                       .ctrl = (mods & 2) != 0,
                                                       .alt = (mods & 4) != 0,
                                                       .numLock = (mods & 8) != 0});
      if (t.action == KeyAction::kKey) out.push_back(key(t.key));
    }
  }
  // Byte 0 is left out, as an ascii of 0 marks a special key. The counter is an int because a
  // uint8_t would wrap before 256 and the loop would not end.
  for (int byte = 1; byte < 256; ++byte)
    out.push_back(key(characterKey(static_cast<uint8_t>(byte))));
  out.push_back({.isBreak = true});
  return out;
}

TEST(ScriptPrintTest, EveryKeyReadsBackAsItself) {
  for (const ScriptEvent& event : everyKey()) {
    const std::string line = printAt(1234, {event});
    const ParsedScript parsed = parseScript(line);
    ASSERT_TRUE(parsed.ok()) << line << ": " << parsed.errors.front();
    // Must hold before events[0] is touched below, hence ASSERT rather than EXPECT.
    ASSERT_EQ(parsed.events.size(), 1u) << line;
    EXPECT_EQ(parsed.events[0].at_ms, 1234) << line;
    EXPECT_EQ(parsed.events[0].isBreak, event.isBreak) << line;
    EXPECT_EQ(parsed.events[0].key, event.key)
        << line << " gives " << int(parsed.events[0].key.ascii) << "/"
        << int(parsed.events[0].key.scan) << ", not " << int(event.key.ascii) << "/"
        << int(event.key.scan);
  }
}

TEST(ScriptPrintTest, AllKeysOfAMomentOnOneLineInOrder) {
  const std::vector<ScriptEvent> all = everyKey();
  const std::string line = printAt(7, all);
  const ParsedScript parsed = parseScript(line);
  ASSERT_TRUE(parsed.ok()) << parsed.errors.front();
  ASSERT_EQ(parsed.events.size(), all.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(parsed.events[i].key, all[i].key) << i;
    EXPECT_EQ(parsed.events[i].isBreak, all[i].isBreak) << i;
  }
}

TEST(ScriptPrintTest, ReadsAsAPersonWouldWriteIt) {
  // Character keys carry code page 866 bytes while the line is UTF-8: 0x8F 0xF1 0xE2 0xE0 prints
  // as "Пётр". Neighbouring characters share one pair of quotes, but a space is written as the
  // word Space and so splits them.
  const struct {
    std::vector<ScriptEvent> events;
    const char* line;
  } cases[] = {
      {{key(characterKey(0x8F)), key(characterKey(0xF1)), key(characterKey(0xE2)),
        key(characterKey(0xE0)), key(characterKey(13))},
       "5 \"Пётр\" Enter"},
      {{key(characterKey('A')), key(characterKey(' ')), key(characterKey('"')),
        key(characterKey('\\'))},
       "5 \"A\" Space \"\\\"\\\\\""},
      {{key(characterKey(17)), key(characterKey(27)), key(characterKey(8)), key(characterKey(9))},
       "5 Ctrl+Q Esc Backspace Tab"},
      {{key(specialKey(72)), key(specialKey(59)), key(specialKey(30)), key(specialKey(130))},
       "5 Up F1 Alt+A Alt+Minus"},
      {{{.isBreak = true}}, "5 Ctrl+Break"},
      {{key(characterKey(0xFF))}, "5 \"\\xFF\""},
  };
  for (const auto& c : cases) EXPECT_EQ(printAt(5, c.events), std::string(c.line) + "\n");
}

}  // namespace
}  // namespace quorvalent::replay
