/*
 * Translates between the key names of scripts and USB HID usages, in both directions. Letters and
 * digits stay out of the table: one way asks hidUsageForCharacter, the other works them out by
 * their distance from the first usage. Both then search the same table from the top.
 */
#include "tools/replay/key_names.h"

#include "platform/base/key_translation.h"

namespace quorvalent::replay {
namespace {

struct NamedKey {
  std::string_view name;
  int usage;
};

// Pause and Break share a usage, and the reverse search takes the first match, so Pause must stay
// ahead of Break.
constexpr NamedKey kNames[] = {
    {"Enter", hid::kEnter},   {"Esc", hid::kEscape},
    {"Tab", hid::kTab},       {"Backspace", hid::kBackspace},
    {"Up", hid::kUp},         {"Down", hid::kDown},
    {"Left", hid::kLeft},     {"Right", hid::kRight},
    {"Home", hid::kHome},     {"End", hid::kEnd},
    {"PgUp", hid::kPageUp},   {"PgDn", hid::kPageDown},
    {"Insert", hid::kInsert}, {"Delete", hid::kDelete},
    {"Space", hid::kSpace},   {"Pause", hid::kPause},
    {"Break", hid::kPause},   {"F1", hid::kF1 + 0},
    {"F2", hid::kF1 + 1},     {"F3", hid::kF1 + 2},
    {"F4", hid::kF1 + 3},     {"F5", hid::kF1 + 4},
    {"F6", hid::kF1 + 5},     {"F7", hid::kF1 + 6},
    {"F8", hid::kF1 + 7},     {"F9", hid::kF1 + 8},
    {"F10", hid::kF1 + 9},    {"F11", hid::kF1 + 10},
    {"F12", hid::kF1 + 11},   {"Minus", hid::kMinus},
    {"Equals", hid::kEquals},
};

}  // namespace

std::optional<int> hidUsageForName(std::string_view name) {
  if (name.size() == 1) {
    // A usage of 0 counts as none; the table has no one-letter names, so the result is then
    // nullopt.
    if (const int usage = hidUsageForCharacter(name[0])) return usage;
  }
  for (const NamedKey& key : kNames) {
    if (key.name == name) return key.usage;
  }
  return std::nullopt;
}

std::optional<std::string_view> nameForHidUsage(int usage) {
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  // 0 stands last because its usage follows that of 9.
  static constexpr std::string_view kDigits = "1234567890";
  if (usage >= hid::kA && usage < hid::kA + 26) return kLetters.substr(usage - hid::kA, 1);
  if (usage >= hid::k1 && usage <= hid::k0) return kDigits.substr(usage - hid::k1, 1);
  for (const NamedKey& key : kNames) {
    if (key.usage == usage) return key.name;
  }
  return std::nullopt;
}

}  // namespace quorvalent::replay
