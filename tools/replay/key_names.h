#pragma once

#include <optional>
#include <string_view>

namespace quorvalent::replay {

// A key by the name used in key scripts: "Enter", "Esc", "Tab", "Backspace",
// "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Insert",
// "Delete", "F1" .. "F12", "Space", "Minus", "Equals", "Pause", "Break" (the
// Pause key: with Ctrl it breaks), a single letter (either case) or digit,
// as its USB HID usage. Other names are matched exactly.
std::optional<int> hidUsageForName(std::string_view name);
// The name hidUsageForName takes for a key (a letter in lower case), if any.
std::optional<std::string_view> nameForHidUsage(int usage);

}  // namespace quorvalent::replay
