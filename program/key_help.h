#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/backend.h"
#include "platform/base/key_hints.h"

namespace quorvalent {

// One row of the keys' help: where it holds (a bit per ScreenKind), the
// group it belongs to, the keys as the player reads them, what they do, and
// the pad: the keys by the names the pads' table gives them, looked up in
// its column for the screen (none where a pad gives nothing).
struct KeyHelpRow {
  const char* id;  // the page's help names its rows by it
  uint8_t screens = 0;
  std::string where;
  std::string keys;
  std::string what;
  std::vector<std::string> padKeys;
  bool inStrip = true;  // the window's strip has room for the rows of play only
};

// The keyboard's help, made from the keys the game reads (game/keys.h) and
// what the platform gives around them, in the order the help shows it.
const std::vector<KeyHelpRow>& keyHelpRows();

// A key byte as the help and the pads' table name it: "Enter", "Ctrl+Q", "6".
std::string keyName(uint8_t key);

// The README's Keys table and the manual page's KEYS sections, as they
// stand in those files; a test holds them to each other.
std::string keyHelpMarkdown();
std::string keyHelpManual();
// For the page: one line per row, tab-separated: its id, the screens (a
// number, a bit per ScreenKind), where, keys, what, and the pad's key names
// separated by spaces.
std::string keyHelpText();
// For --help: each group under its name, a key and what it does per row,
// wrapped for a terminal.
std::string keyHelpUsage();
// For the window's strip, by screen, the pad's controls found in its table.
KeyHints keyHints();

}  // namespace quorvalent
