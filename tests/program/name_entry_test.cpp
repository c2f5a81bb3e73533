/*
 * Plays scripted keys through the logo, the welcome screen and both name prompts, then leaves with
 * Ctrl-Q and looks at the names the game kept. A special key reads as two bytes, a 0 and then its
 * scan code, so one key can answer two waits or leave a byte behind. The cases pin down where that
 * second byte goes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/program/program_fixture.h"

namespace quorvalent::testing {
namespace {

// A leaked scan code would therefore show up as a letter in a name.
constexpr PcKey kUp = specialKey(0x48);  // its scan code is the byte of "H"

struct NamesCase {
  const char* name;
  std::vector<PcKey> typed1;  // each line without its Enter
  std::vector<PcKey> typed2;
  std::string name1;
  std::string name2;
};

std::vector<PcKey> chars(std::string_view cp866) {
  std::vector<PcKey> keys;
  // The cast keeps code page bytes above 0x7F positive where char is signed.
  for (char c : cp866) keys.push_back(characterKey(static_cast<uint8_t>(c)));
  return keys;
}

class NameEntry : public ProgramTest, public ::testing::WithParamInterface<NamesCase> {};

TEST_P(NameEntry, KeepsAtMostSevenTypedBytes) {
  const NamesCase& c = GetParam();
  // One key for the logo and one for the welcome screen.
  key(' ');
  key(' ');
  for (PcKey k : c.typed1) key(k);
  key(kEnterKey);
  for (PcKey k : c.typed2) key(k);
  key(kEnterKey);
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(tennis.state.name1.view(), c.name1);
  EXPECT_EQ(tennis.state.name2.view(), c.name2);
  // The script must be used up as well, so a run that ends early does not pass.
  EXPECT_TRUE(backend.scriptDone());
}

// "Alexandra" has 9 bytes and keeps 7; if "ra" were left over, the second name would become
// "raBob". In SpecialKeysAddNothing, leaked scan codes would give "AHn;" instead of "An". Escape
// clears what was typed, so "B", Escape, "Bob" gives "Bob". That literal is split because B is a
// hex digit and would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameEntry,
    ::testing::Values(
        NamesCase{"Plain", chars("Ann"), chars("Bob"), "Ann", "Bob"},
        // The rest of a long line is dropped, not left for the second prompt.
        NamesCase{"LongNameIsCut", chars("Alexandra"), chars("Bob"), "Alexand", "Bob"},
        NamesCase{"SevenExactly", chars("Abcdefg"), chars("Hijklmn"), "Abcdefg", "Hijklmn"},
        NamesCase{"Empty", {}, {}, "", ""},
        NamesCase{"SpacesKept", chars(" a b "), chars("  "), " a b ", "  "},
        NamesCase{"CtrlQIsIgnored", chars("A\x11nn"), chars("\x11"), "Ann", ""},
        NamesCase{"SpecialKeysAddNothing",
                  {characterKey('A'), kUp, characterKey('n'), specialKey(0x3B)},
                  {kUp},
                  "An",
                  ""},
        NamesCase{"BackspaceEdits", chars("Ax\bnn"),
                  chars("B\x1B"
                        "Bob"),
                  "Ann", "Bob"},
        // "Иван", "Пётр" in code page 866.
        NamesCase{"Cyrillic", chars("\x88\xA2\xA0\xAD"), chars("\x8F\xF1\xE2\xE0"),
                  "\x88\xA2\xA0\xAD", "\x8F\xF1\xE2\xE0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramTest, ASpecialKeyOnTheLogoAlsoPassesTheWelcomeScreen) {
  key(kUp);
  typeLine("Ann");
  typeLine("Bob");
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  // Stops the test here if there are too few reads to index.
  ASSERT_GE(watcher.reads().size(), 2u);
  // The logo wait takes the 0, the welcome wait its scan code, with no new key.
  EXPECT_EQ(watcher.reads()[0].byte, 0);
  EXPECT_EQ(watcher.reads()[1].byte, 0x48);
  EXPECT_EQ(watcher.reads()[0].got_ms, 100);
  // The same time as the first read shows that the welcome screen did not wait for another key.
  EXPECT_EQ(watcher.reads()[1].got_ms, 100);
  EXPECT_EQ(tennis.state.name1.view(), "Ann");
  EXPECT_EQ(tennis.state.name2.view(), "Bob");
}

TEST_F(ProgramTest, TheSecondByteOfAKeyThatEndsTheWelcomeIsDroppedAtNameEntry) {
  key(' ');
  // Its 0 ends the welcome and 0x48 is still pending when the prompt opens; if kept, the first
  // name would be "HAnn".
  key(kUp);
  typeLine("Ann");
  typeLine("Bob");
  key(kCtrlQKey);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(tennis.state.name1.view(), "Ann");
  EXPECT_EQ(tennis.state.name2.view(), "Bob");
}

}  // namespace
}  // namespace quorvalent::testing
