/*
 * Checks the text form in which a key script travels in a link, and the way back. Bytes must
 * survive encoding and decoding under a size cap, and malformed or oversized text must give
 * nullopt. The seed is read from a comment line of the script. The round trip joins these steps: a
 * script is shortened with its seed on top, encoded, decoded and parsed again, and its events must
 * match those of the full text.
 */
#include "tools/replay/script_link.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/test_files.h"
#include "tools/replay/script.h"

namespace quorvalent::replay {
namespace {
using namespace std::string_literals;

TEST(Base64UrlTest, KnownEncodings) {
  // RFC 4648's test vectors, and bytes whose encoding needs '-' and '_'.
  const struct {
    // The s suffix on the last row keeps its leading zero byte; a plain literal would end there
    // and compare as empty.
    std::string bytes;
    std::string text;
  } kCases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "-_-_"},
      {"\0\x10"s, "ABA"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(encodeBase64Url(c.bytes), c.text);
    EXPECT_EQ(decodeBase64Url(c.text, 100), c.bytes) << c.text;
  }
}

TEST(Base64UrlTest, PaddingIsAllowedWhereItFits) {
  EXPECT_EQ(decodeBase64Url("Zg==", 10), "f");
  EXPECT_EQ(decodeBase64Url("Zm8=", 10), "fo");
  // Padding must fill the last group of four exactly: "Zg" takes two signs, "Zm8" one and "Zm9v"
  // none.
  for (const char* bad : {"Zg=", "Zg===", "Zm9v=", "=", "Zm8==", "Z=g"}) {
    EXPECT_EQ(decodeBase64Url(bad, 10), std::nullopt) << bad;
  }
}

TEST(Base64UrlTest, RefusesWhatNoEncoderWrites) {
  // In "Zh" the h is 100001, of which only the top two bits belong to the byte; "Zg" ends in
  // 100000 and passes.
  for (const char* bad :
       {"Zm9v+", "Zm9v/w", "Zm 9v", "Zm9v%3D", "Z",  // the other alphabet, a space, a lone sextet
        "Zh",                                        // bits past the last byte that are not zero
        "Zm9",                                       // the same for two bytes
        "Zm\x80v"}) {
    EXPECT_EQ(decodeBase64Url(bad, 10), std::nullopt) << bad;
  }
}

TEST(Base64UrlTest, RefusesMoreThanTheCapBeforeDecoding) {
  const std::string text = encodeBase64Url(std::string(1000, 'x'));
  // The cap counts decoded bytes, not characters: these 1000 bytes take 1334 characters and still
  // fit a cap of 1000.
  EXPECT_EQ(decodeBase64Url(text, 1000), std::string(1000, 'x'));
  EXPECT_EQ(decodeBase64Url(text, 999), std::nullopt);
  EXPECT_EQ(decodeBase64Url(encodeBase64Url("ab"), 1), std::nullopt);
}

TEST(ScriptSeedTest, TheSeedLineAsTheRecorderWritesIt) {
  EXPECT_EQ(scriptSeed("# seed: 1234567\n# (replay with --seed 1234567)\n100 Space\n"), 1234567u);
  EXPECT_EQ(scriptSeed("100 Space\r\n# seed: 5\r\n"), 5u);
  // This is the largest 64-bit value; one more, in the list below, must be refused rather than
  // wrap to 0.
  EXPECT_EQ(scriptSeed("# seed: 18446744073709551615"), UINT64_MAX);
  for (const char* none : {"", "100 Space\n", "# seed: \n", "# seed: 12x\n", "#seed: 1\n",
                           "  # seed: 1\n", "# seed: -1\n", "# seed: +1\n",
                           "# seed: 18446744073709551616\n", "100 Space # seed: 1\n"}) {
    EXPECT_EQ(scriptSeed(none), std::nullopt) << none;
  }
}

// The examples as links carry them: their events and seed again, and shorter.
TEST(LinkScriptTest, TheExamplesComeBackFromTheirLinks) {
  for (const char* name : {"menu-then-quit", "wall-game", "two-player", "training"}) {
    const std::string text = test_support::readFile(std::string(TENNIS_SOURCE_DIR) +
                                                    "/tools/replay/scripts/" + name + ".keys");
    const ParsedScript script = parseScript(text);
    ASSERT_TRUE(script.ok()) << name;
    // The dereference needs a seed line in every example listed.
    const std::string link = encodeBase64Url(linkScript(text, *scriptSeed(text)));
    EXPECT_LT(link.size(), encodeBase64Url(text).size()) << name;
    const auto decoded = decodeBase64Url(link, kMaxLinkScriptBytes);
    ASSERT_TRUE(decoded) << name;
    EXPECT_EQ(scriptSeed(*decoded), scriptSeed(text)) << name;
    const ParsedScript again = parseScript(*decoded);
    ASSERT_TRUE(again.ok()) << name << ": " << again.errors.front();
    // Fatal on a mismatch, since the loop indexes both lists by the same i.
    ASSERT_EQ(again.events.size(), script.events.size()) << name;
    for (std::size_t i = 0; i < script.events.size(); ++i) {
      EXPECT_EQ(again.events[i].at_ms, script.events[i].at_ms) << name << " " << i;
      EXPECT_EQ(again.events[i].isBreak, script.events[i].isBreak) << name << " " << i;
      EXPECT_EQ(again.events[i].key, script.events[i].key) << name << " " << i;
    }
  }
}

// The seed played with comes first, the script's own seed line going with
// the other comments; keys, quotes with a # and trailing comments stay.
TEST(LinkScriptTest, KeepsTheKeysAndTheSeedPlayedWith) {
  // The byte order mark must not hide the old seed line, or two seeds would remain. Carriage
  // returns and blank lines go, and the unfinished last line gains its newline.
  EXPECT_EQ(linkScript("\xEF\xBB\xBF# seed: 3\r\n\r\n  # a comment\r\n1000 Space  # go on\r\n"
                       "\t\n2000 \"#1\" Enter\n+5 Ctrl+Q",
                       77),
            "# seed: 77\n1000 Space  # go on\n2000 \"#1\" Enter\n+5 Ctrl+Q\n");
  EXPECT_EQ(linkScript("", 1), "# seed: 1\n");
}

}  // namespace
}  // namespace quorvalent::replay
