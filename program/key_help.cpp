// The keys' help, everywhere it is shown, from the keys the game reads.
#include "program/key_help.h"

#include "game/court.h"
#include "game/keys.h"
#include "platform/base/gamepad.h"

namespace quorvalent {
namespace {

// Each screen kind is one bit of a row's mask, which leaves room for kinds 0 to 7 in the eight
// bits.
constexpr uint8_t bit(ScreenKind kind) {
  return static_cast<uint8_t>(1u << static_cast<unsigned>(kind));
}
constexpr uint8_t kTitle = bit(ScreenKind::kTitle);
constexpr uint8_t kNames = bit(ScreenKind::kNameEntry);
constexpr uint8_t kMenu = bit(ScreenKind::kMenu);
constexpr uint8_t kTwo = bit(ScreenKind::kTwoPlayerGame);
// Contains kTwo, so a row for every game also shows on the two-player screen. A row whose only
// game bit is kTwo belongs to player 2, and padText() relies on that.
constexpr uint8_t kGames = bit(ScreenKind::kWallGame) | kTwo | bit(ScreenKind::kTrainingGame);
constexpr uint8_t kEverywhere = kTitle | kNames | kMenu | kGames;

// The pad's column for a screen, and whether a row's keys are player 2's.
PadKey padColumn(const PadBinding& binding, ScreenKind kind, bool player2) {
  switch (kind) {
    case ScreenKind::kTitle:
      return binding.title;
    case ScreenKind::kMenu:
      return binding.menu;
    case ScreenKind::kNameEntry:
      // Pads spell names by steps instead of keys, so there is no key to give here;
      // addPadNameSteps() fills in those hints.
      return {};
    case ScreenKind::kWallGame:
    case ScreenKind::kTwoPlayerGame:
    case ScreenKind::kTrainingGame:
      break;
  }
  return player2 ? binding.player2 : binding.player1;
}

// The pad's controls for a row's keys, as "right / left" or "A or X".
std::string padText(const KeyHelpRow& row, ScreenKind kind) {
  if (row.padKeys.empty()) return "";
  // The bindings are not searched on the title screen. The Space in the "go-on" row only has to
  // make padKeys non-empty to get past the check above.
  if (kind == ScreenKind::kTitle) return "any button";
  // A row for every game leaves all of kGames here, which differs from kTwo, so it reads player
  // 1's column even on the two-player screen.
  const bool player2 = (row.screens & kGames) == kTwo;
  std::string text;
  bool any = false;
  for (const std::string& name : row.padKeys) {
    std::string controls;
    for (const PadBinding& binding : padBindings()) {
      const PadKey key = padColumn(binding, kind, player2);
      // Keys are compared by their shown names, so padKeys must be spelled as keyName() spells
      // them. Bindings that send nothing, or a key with a scan code, cannot match a row.
      if (key.none || key.key.scan != 0 || keyName(key.key.ascii) != name) continue;
      if (!controls.empty()) controls += " or ";
      controls += binding.name;
      any = true;
    }
    // Controls for the same key are joined with "or", those for different keys with a slash, in
    // the order of padKeys. A move row therefore lists right before left, as its key column does.
    if (!text.empty()) text += " / ";
    text += controls;
  }
  return any ? text : "";
}

// The pad's controls that take a name step, as "A or Start".
std::string stepControls(NameStep step) {
  std::string text;
  for (const PadBinding& binding : padBindings()) {
    if (binding.names != step) continue;
    if (!text.empty()) text += " or ";
    text += binding.name;
  }
  return text;
}

// A pad has no letters: on the name screen the strip says how it picks them.
void addPadNameSteps(std::vector<KeyHint>& hints) {
  // The hints are found by the wording of their key column, so rewording the "name-delete" or
  // "name-end" row in makeRows() means changing these tests too.
  for (KeyHint& hint : hints) {
    if (hint.keys.starts_with("Backspace")) hint.pad = stepControls(NameStep::kErase);
    if (hint.keys == "Enter") hint.pad = stepControls(NameStep::kEnd);
  }
  // These hints have no keyboard counterpart, so their key column stays empty and only the pad
  // column is filled.
  hints.push_back(
      {"", stepControls(NameStep::kNextLetter) + " / " + stepControls(NameStep::kPreviousLetter),
       "a pad: the last letter one on / back (A ... Z, 0 ... 9)"});
  hints.push_back(
      {"", stepControls(NameStep::kNextPlace), "a pad: keep that letter, start the next"});
}

std::string pair(uint8_t first, uint8_t second) {
  return keyName(first) + " / " + keyName(second);
}

// For alternatives that do the same thing, where pair() is for two keys with different effects.
std::string either(std::span<const uint8_t> keys) {
  std::string text;
  for (uint8_t key : keys) {
    if (!text.empty()) text += " or ";
    text += keyName(key);
  }
  return text;
}

// Goes through keyName() so that padText() can match the result against the bindings.
std::vector<std::string> names(std::initializer_list<uint8_t> keys) {
  std::vector<std::string> list;
  for (uint8_t key : keys) list.push_back(keyName(key));
  return list;
}

std::string rows(int16_t highest, int16_t lowest) {
  return "(between rows " + std::to_string(highest) + " and " + std::to_string(lowest) + ")";
}

std::vector<KeyHelpRow> makeRows() {
  const RacketKeys& p1 = kRacket1Keys;
  const RacketKeys& p2 = kRacket2Keys;
  const std::string step = std::to_string(kRacketStep);
  const std::string lift = std::to_string(kRacketLift);
  // Rows with the same "where" text must stay next to each other: the printers below start a new
  // group whenever that text changes, so a stray row would repeat a heading. The keys and
  // distances come from the game's own constants, so the help follows a change to them. A closing
  // false keeps a row out of the strip, and backquotes mark a file name.
  std::vector<KeyHelpRow> table = {
      {"go-on", kTitle, "logo, welcome screen", "any key", "go on", {"Space"}},
      {"name-type",
       kNames,
       "name entry",
       "letters (Cyrillic too), digits, Space, signs",
       "typed into the name (up to 7 kept)",
       {}},
      {"name-delete", kNames, "name entry", "Backspace or Ctrl+S", "delete the last character", {}},
      {"name-clear", kNames, "name entry", "Escape or Ctrl+A", "delete the whole line", {}},
      {"name-copy",
       kNames,
       "name entry",
       "Ctrl+D / Ctrl+F",
       "copy back one character / the rest of the line typed before",
       {}},
      {"name-end", kNames, "name entry", "Enter", "end the name (an empty name is allowed)", {}},
      {"menu-wall", kMenu, "menu", keyName(kMenuKeys.wallGame), "one player against the wall",
       names({kMenuKeys.wallGame})},
      {"menu-two", kMenu, "menu", keyName(kMenuKeys.twoPlayerGame), "two players",
       names({kMenuKeys.twoPlayerGame})},
      {"menu-training", kMenu, "menu", keyName(kMenuKeys.trainingGame),
       "training with balls from above", names({kMenuKeys.trainingGame})},
      {"menu-leave", kMenu, "menu", keyName(kMenuKeys.leave), "leave the game",
       names({kMenuKeys.leave})},
      {"p1-move", kGames, "every game: bottom racket (player 1)", pair(p1.right, p1.left),
       "move right / left, " + step + " pixels a frame, until stopped", names({p1.right, p1.left})},
      {"p1-stop", kGames, "every game: bottom racket (player 1)", either(p1.stop), "stop",
       names({p1.stop[0]})},
      {"p1-step", kGames, "every game: bottom racket (player 1)", pair(p1.up, p1.down),
       "one step of " + lift + " pixels up / down " + rows(kRacket1HighestY, kRacket1LowestY),
       names({p1.up, p1.down})},
      {"p1-hit", kGames, "every game: bottom racket (player 1)", keyName(p1.hit),
       "hit: returns the ball once it is level with the racket (pressed early, it waits); a "
       "serve needs the server's racket under the ball",
       names({p1.hit})},
      {"p2-move", kTwo, "two players only: top racket (player 2)", pair(p2.right, p2.left),
       "move right / left", names({p2.right, p2.left})},
      {"p2-stop", kTwo, "two players only: top racket (player 2)", either(p2.stop), "stop",
       names({p2.stop[0]})},
      {"p2-step", kTwo, "two players only: top racket (player 2)", pair(p2.up, p2.down),
       "one step of " + lift + " pixels up / down " + rows(kRacket2HighestY, kRacket2LowestY),
       names({p2.up, p2.down})},
      {"p2-hit", kTwo, "two players only: top racket (player 2)", keyName(p2.hit), "hit, as Enter",
       names({p2.hit})},
      {"end-game", kGames, "every game", keyName(kEndGameKey),
       "end the game after the current frame, back to the menu", names({kEndGameKey})},
      {"leave-at-15",
       kGames,
       "every game",
       keyName(kMenuKeys.leave),
       "nothing at once; if it is still the last key when a game reaches " +
           std::to_string(kWinningScore) +
           " points, the game ends the program instead of going back to the menu",
       {},
       false},
      {"break",
       kEverywhere,
       "anywhere",
       "Ctrl+Pause (Ctrl+Break), closing the window, Ctrl+C in the terminal",
       "leave at once (exit status 255); finished games stay logged",
       {},
       false},
      {"pause",
       kEverywhere,
       "anywhere",
       "Pause",
       "halt until the next key (that key is swallowed)",
       {},
       false},
      {"fullscreen", kEverywhere, "anywhere", "Alt+Enter", "fullscreen on or off", {}, false},
      {"screenshot",
       kEverywhere,
       "anywhere",
       "PrintScreen",
       "save the screen as `quorvalent-0001.png`, … in the current directory",
       {},
       false},
      {"strip",
       kEverywhere,
       "anywhere",
       "Alt+/ (the key of / and ?), a click",
       "on the desktop, show or hide the keys beside the picture",
       {},
       false},
  };
  return table;
}

std::string manualText(std::string text) {
  // The manual page has no backquotes; a file name is set in italics.
  std::string out;
  // Backquotes must come in pairs, as the loop goes on from the closing one. The text between them
  // is wrapped in the switch to italics and the switch back to the previous font.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '`') {
      out += text[i];
      continue;
    }
    const std::size_t end = text.find('`', i + 1);
    out += "\\fI" + text.substr(i + 1, end - i - 1) + "\\fP";
    i = end;
  }
  return out;
}

// A row of --help as a terminal shows it: without the backquotes, and
// wrapped to 79 columns under a deeper indent.
std::string usageRow(const std::string& keys, const std::string& what) {
  constexpr std::size_t kWidth = 79;
  std::string words = keys + ": ";
  for (char c : what) {
    if (c != '`') words += c;
  }
  std::string out = "    ";
  std::size_t columns = out.size();
  std::size_t start = 0;
  while (start < words.size()) {
    std::size_t end = words.find(' ', start);
    if (end == std::string::npos) end = words.size();
    const std::string word = words.substr(start, end - start);
    std::size_t width = 0;
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes: the ellipsis in the
    // screenshot row takes three bytes but one column.
    for (char c : word) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    // More than 4 columns means the line already holds a word, so the first word is never preceded
    // by a break. At column 70 a word of 8 still fits, as 70 + 1 + 8 is 79, while one of 9 wraps.
    // A word wider than the line is put out whole.
    if (columns > 4 && columns + 1 + width > kWidth) {
      out += "\n      ";
      // The indent of the continued line, which must match the six spaces just written.
      columns = 6;
    } else if (columns > 4) {
      out += ' ';
      ++columns;
    }
    out += word;
    columns += width;
    // Steps over the space; after the last word start lies past the end, which ends the loop.
    start = end + 1;
  }
  return out + "\n";
}

}  // namespace

std::string keyName(uint8_t key) {
  switch (key) {
    case ' ':
      return "Space";
    case kBackspaceKey:
      return "Backspace";
    case kTabKey:
      return "Tab";
    case kEnterKey:
      return "Enter";
    case kEscapeKey:
      return "Escape";
    case kCtrlQKey:
      return "Ctrl+Q";
    default:
      // The byte is shown as it is, so a key that is not a printable ASCII character needs a case
      // of its own above.
      return std::string(1, static_cast<char>(key));
  }
}

const std::vector<KeyHelpRow>& keyHelpRows() {
  // Built on the first call and kept until the program ends, so the reference stays valid for
  // callers.
  static const std::vector<KeyHelpRow> table = makeRows();
  return table;
}

std::string keyHelpMarkdown() {
  std::string text = "| where | key | what it does |\n|---|---|---|\n";
  std::string group;
  for (const KeyHelpRow& row : keyHelpRows()) {
    // The group starts empty, so the first row always names its place; later rows of the same
    // group leave that cell blank.
    const bool first = row.where != group;
    group = row.where;
    text += "| " + (first ? row.where + " " : "") + "| " + row.keys + " | " + row.what + " |\n";
  }
  return text;
}

std::string keyHelpManual() {
  std::string text;
  std::string group;
  for (const KeyHelpRow& row : keyHelpRows()) {
    if (row.where != group) {
      group = row.where;
      // .SS starts a subsection and .TP a paragraph whose next line is its tag. The indent of 12
      // is given once for each group, and the plain .TP of the rows after it keeps that indent.
      text += ".SS \"" + row.where + "\"\n.TP 12\n";
    } else {
      text += ".TP\n";
    }
    text += row.keys + "\n" + manualText(row.what) + "\n";
  }
  return text;
}

// One line for each row, with six fields parted by tabs: id, screen mask in decimal, place, keys,
// description and pad keys. No field may hold a tab or a line break. The backquotes are left in
// the description.
std::string keyHelpText() {
  std::string text;
  for (const KeyHelpRow& row : keyHelpRows()) {
    text += std::string(row.id) + '\t' + std::to_string(row.screens) + '\t' + row.where + '\t' +
            row.keys + '\t' + row.what + '\t';
    for (std::size_t i = 0; i < row.padKeys.size(); ++i) {
      // A space can part the names because keyName() spells the space key as a word.
      text += (i == 0 ? "" : " ") + row.padKeys[i];
    }
    text += '\n';
  }
  return text;
}

std::string keyHelpUsage() {
  std::string text = "Keys:\n";
  std::string group;
  for (const KeyHelpRow& row : keyHelpRows()) {
    if (row.where != group) {
      group = row.where;
      text += "  " + row.where + ":\n";
    }
    text += usageRow(row.keys, row.what);
  }
  return text;
}

KeyHints keyHints() {
  KeyHints hints;
  // The lists are indexed by the value of ScreenKind, so the kinds must run from 0 without gaps up
  // to kScreenKindCount.
  for (int screen = 0; screen < kScreenKindCount; ++screen) {
    const auto kind = static_cast<ScreenKind>(screen);
    for (const KeyHelpRow& row : keyHelpRows()) {
      if (!row.inStrip || (row.screens & bit(kind)) == 0) continue;
      // A copy, since the prefixes below belong to one screen and the table is shared by all of
      // them.
      std::string what = row.what;
      // Two at one keyboard: each must see where their racket's keys begin.
      const std::string_view id = row.id;
      // Only the move row, which comes first for each racket, gets the prefix. In the other games
      // there is one racket to steer and the text stays as it is.
      if (kind == ScreenKind::kTwoPlayerGame && id == "p1-move") what = "bottom racket: " + what;
      if (kind == ScreenKind::kTwoPlayerGame && id == "p2-move") what = "top racket: " + what;
      hints[screen].push_back({row.keys, padText(row, kind), std::move(what)});
    }
    // Runs after the loop, because it changes hints already in the list and puts the pad's own
    // ones after them.
    if (kind == ScreenKind::kNameEntry) addPadNameSteps(hints[screen]);
  }
  return hints;
}

}  // namespace quorvalent
