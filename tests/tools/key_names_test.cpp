/*
 * Checks that key names and HID usages agree in both directions. A name is looked up as a usage,
 * and that usage, pressed with the case's modifiers, has to translate to the expected key. Going
 * back, a usage's name has to lead to the same usage, and near misses have to find nothing.
 */
#include "tools/replay/key_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/base/key_translation.h"
#include "tests/support/translated_keys.h"

namespace quorvalent::replay {
namespace {

using namespace test_support;

// The key names of the script format (docs/replay.md, "Key scripts") and what the
// PC's BIOS gave for each key, with the modifiers that make a printable key
// give bytes of its own rather than text.
struct NameCase {
  std::string_view name;
  KeyMods mods;
  TranslatedKey expected;
};

// Ctrl with a letter gives its place in the alphabet, so q is 17 and Z is 26. Alt with 1 gives 120
// and with 9 gives 128; 0 comes after 9, at 129, as on the keyboard's row.
const NameCase kNameCases[] = {
    {"Enter", kPlain, ch(13)},
    {"Esc", kPlain, ch(27)},
    {"Tab", kPlain, ch(9)},
    {"Backspace", kPlain, ch(8)},
    {"Up", kPlain, sp(72)},
    {"Down", kPlain, sp(80)},
    {"Left", kPlain, sp(75)},
    {"Right", kPlain, sp(77)},
    {"Home", kPlain, sp(71)},
    {"End", kPlain, sp(79)},
    {"PgUp", kPlain, sp(73)},
    {"PgDn", kPlain, sp(81)},
    {"Insert", kPlain, sp(82)},
    {"Delete", kPlain, sp(83)},
    {"F1", kPlain, sp(59)},
    {"F2", kPlain, sp(60)},
    {"F3", kPlain, sp(61)},
    {"F4", kPlain, sp(62)},
    {"F5", kPlain, sp(63)},
    {"F6", kPlain, sp(64)},
    {"F7", kPlain, sp(65)},
    {"F8", kPlain, sp(66)},
    {"F9", kPlain, sp(67)},
    {"F10", kPlain, sp(68)},
    {"F11", kPlain, sp(133)},
    {"F12", kPlain, sp(134)},
    {"Space", kCtrl, ch(' ')},
    {"Pause", kPlain, pauseKey()},
    {"Break", kCtrl, breakKey()},
    // A letter in either case names its key; a digit too.
    {"a", kCtrl, ch(1)},
    {"A", kCtrl, ch(1)},
    {"q", kCtrl, ch(17)},
    {"Z", kCtrl, ch(26)},
    {"1", kAlt, sp(120)},
    {"9", kAlt, sp(128)},
    {"0", kAlt, sp(129)},
};

TEST(KeyNames, NameTheKeysTheBiosGaveTheirCodesFor) {
  for (const NameCase& c : kNameCases) {
    const std::optional<int> usage = hidUsageForName(c.name);
    // An unknown name ends the whole test here, as the next line dereferences the optional.
    ASSERT_TRUE(usage) << '"' << c.name << "\" is no key name";
    EXPECT_EQ(describe(translateKeyDown(*usage, c.mods)), describe(c.expected))
        << '"' << c.name << "\" with " << modsName(c.mods);
  }
}

TEST(KeyNames, AreMatchedExactly) {
  // Wrong case, numbers outside F1 to F12, a trailing space and a modifier alone all have to fail.
  for (std::string_view name : {"enter", "ESC", "F13", "F0", "", "ab", "-", "Up ", "Ctrl"}) {
    EXPECT_EQ(hidUsageForName(name), std::nullopt) << '"' << name << '"';
  }
}

TEST(KeyNames, BreakIsCtrlWithTheNamedKey) {
  EXPECT_EQ(translateKeyDown(*hidUsageForName("Break"), kCtrl).action, KeyAction::kBreak);
  EXPECT_EQ(translateKeyDown(*hidUsageForName("Up"), kPlain).key, specialKey(72));
}

TEST(KeyNames, NameForHidUsageGivesTheNameBack) {
  for (int usage = 0; usage < 256; ++usage) {
    const auto name = nameForHidUsage(usage);
    if (name) {
      EXPECT_EQ(hidUsageForName(*name), usage) << *name;
    }
  }
  // The loop skips usages without a name and would accept "A" as well as "a", so these lines pin
  // the exact results.
  EXPECT_EQ(nameForHidUsage(hid::kA), "a");
  EXPECT_EQ(nameForHidUsage(hid::k0), "0");
  EXPECT_EQ(nameForHidUsage(hid::kPrintScreen), std::nullopt);
}

}  // namespace
}  // namespace quorvalent::replay
