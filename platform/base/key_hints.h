#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/base/backend.h"

namespace quorvalent {

inline constexpr int kScreenKindCount = 6;

// One line of the keys a window shows beside the game's picture: the
// keyboard's keys, the pad's controls that give them (empty for none), and
// what they do. The program makes them from its key table.
struct KeyHint {
  std::string keys;
  std::string pad;
  std::string what;
};

// By ScreenKind.
using KeyHints = std::array<std::vector<KeyHint>, kScreenKindCount>;

}  // namespace quorvalent
