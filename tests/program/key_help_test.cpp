// The keys' tables, the keyboard's and the pads', as the help everywhere
// shows them.
#include "program/key_help.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "game/keys.h"
#include "platform/base/gamepad.h"
#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

std::string sourceFile(const char* path) {
  return test_support::readFile(std::string(TENNIS_SOURCE_DIR "/") + path);
}

// The README and the manual page show both tables as the code has them: the
// manual page's tbl rows are the pads' lines, the README's rows their cells;
// the keyboard's are each file's own form of the one table.
TEST(KeyTables, AreTheTablesTheReadmeAndTheManualPageShow) {
  const std::string manual = sourceFile("packaging/quorvalent-tennis.6");
  const std::string readme = sourceFile("README.md");
  EXPECT_NE(readme.find(keyHelpMarkdown()), std::string::npos)
      << "the README's Keys table is not:\n"
      << keyHelpMarkdown();
  EXPECT_NE(manual.find(keyHelpManual()), std::string::npos)
      << "the manual page's KEYS sections are not:\n"
      << keyHelpManual();

  const std::string text = padBindingsText();
  EXPECT_NE(manual.find(text), std::string::npos) << "the manual page's table is not:\n" << text;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string row = "|";
    std::istringstream cells(line);
    int column = 0;
    for (std::string cell; std::getline(cells, cell, '\t'); ++column) {
      // Keys in code type; the control's name and a name step's words not.
      const bool words = column == 0 || cell.find(' ') != std::string::npos;
      row += cell.empty() ? " |" : words ? " " + cell + " |" : " `" + cell + "` |";
    }
    for (; column < 6; ++column) row += " |";  // a line's last cells may be empty
    EXPECT_NE(readme.find("\n" + row + "\n"), std::string::npos) << "no README row " << row;
  }
}

TEST(KeyTables, NameTheKeysTheRacketsRead) {
  const std::string markdown = keyHelpMarkdown();
  EXPECT_NE(markdown.find("| every game: bottom racket (player 1) | 6 / 4 | move right / left"),
            std::string::npos)
      << markdown;
  EXPECT_NE(markdown.find("| | 5 or Backspace | stop |"), std::string::npos) << markdown;
  EXPECT_NE(
      markdown.find("| | e / d | one step of 10 pixels up / down (between rows 10 and 200) |"),
      std::string::npos)
      << markdown;
  EXPECT_NE(markdown.find("| | Tab | hit"), std::string::npos) << markdown;
  EXPECT_EQ(keyName(kRacket1Keys.hit), "Enter");
  EXPECT_EQ(keyName(kMenuKeys.leave), "Ctrl+Q");
}

// Each pad control that plays a racket gives one of that racket's keys.
TEST(KeyTables, ThePadsGiveTheRacketsKeys) {
  const auto keysOf = [](const RacketKeys& keys) {
    std::string all = {static_cast<char>(keys.right), static_cast<char>(keys.left),
                       static_cast<char>(keys.up), static_cast<char>(keys.down),
                       static_cast<char>(keys.hit)};
    for (uint8_t stop : keys.stop) all += static_cast<char>(stop);
    return all;
  };
  const std::string player1 = keysOf(kRacket1Keys) + static_cast<char>(kEndGameKey);
  const std::string player2 = keysOf(kRacket2Keys) + static_cast<char>(kEndGameKey);
  for (const PadBinding& binding : padBindings()) {
    if (!binding.player1.none) {
      EXPECT_NE(player1.find(static_cast<char>(binding.player1.key.ascii)), std::string::npos)
          << binding.name;
    }
    if (!binding.player2.none) {
      EXPECT_NE(player2.find(static_cast<char>(binding.player2.key.ascii)), std::string::npos)
          << binding.name;
    }
  }
}

// The page's help names the table's rows by their ids: each one it names
// is there, once, with its keys and the pads' names of them.
TEST(KeyTables, ThePageFindsTheRowsItNames) {
  std::set<std::string> ids;
  std::istringstream lines(keyHelpText());
  for (std::string line; std::getline(lines, line);) {
    const std::size_t fields = std::count(line.begin(), line.end(), '\t') + 1;
    EXPECT_EQ(fields, 6u) << line;
    EXPECT_TRUE(ids.insert(line.substr(0, line.find('\t'))).second) << line;
  }
  EXPECT_EQ(ids.size(), keyHelpRows().size());
  const std::string page = sourceFile("platform/web/page_controls.js");
  // A help row begins with the id: ['p1-move', ...
  const std::regex row(R"(\['([a-z0-9]+-[a-z0-9-]+)',)");
  int found = 0;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), row); it != std::sregex_iterator();
       ++it, ++found) {
    EXPECT_TRUE(ids.count((*it)[1].str())) << "the page names no row " << (*it)[1].str();
  }
  EXPECT_EQ(found, 18);  // the title's, the names', the menu's and the games' rows
}

struct HintCase {
  ScreenKind screen;
  const char* keys;
  const char* pad;  // what the pad's column says for them
};

TEST(KeyTables, TheWindowsStripShowsEachScreensKeysWithThePads) {
  const KeyHints hints = keyHints();
  const HintCase cases[] = {
      {ScreenKind::kTitle, "any key", "any button"},
      {ScreenKind::kNameEntry, "Enter", "A or Start"},
      {ScreenKind::kNameEntry, "Backspace or Ctrl+S", "left or B"},
      {ScreenKind::kNameEntry, "", "up / down"},
      {ScreenKind::kMenu, "2", "B"},
      {ScreenKind::kMenu, "Ctrl+Q", "Back"},
      {ScreenKind::kWallGame, "6 / 4", "right / left"},
      {ScreenKind::kWallGame, "Enter", "A or X"},
      {ScreenKind::kTrainingGame, "5 or Backspace", "B or Y"},
      {ScreenKind::kTwoPlayerGame, "f / s", "right / left"},
      {ScreenKind::kTwoPlayerGame, "Tab", "A or X"},
      {ScreenKind::kTwoPlayerGame, "Escape", "Start"},
  };
  for (const HintCase& c : cases) {
    const auto& lines = hints[static_cast<int>(c.screen)];
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const KeyHint& hint) { return hint.keys == c.keys; });
    ASSERT_NE(found, lines.end()) << c.keys << " on screen " << static_cast<int>(c.screen);
    EXPECT_EQ(found->pad, c.pad) << c.keys;
  }
  // With two rackets on the court each racket's keys say whose they are; with one they need not.
  const auto whatOf = [&](ScreenKind kind, std::string_view keys) {
    for (const KeyHint& hint : hints[static_cast<int>(kind)]) {
      if (hint.keys == keys) return hint.what;
    }
    return std::string();
  };
  EXPECT_TRUE(whatOf(ScreenKind::kTwoPlayerGame, "6 / 4").starts_with("bottom racket: "));
  EXPECT_TRUE(whatOf(ScreenKind::kTwoPlayerGame, "f / s").starts_with("top racket: "));
  EXPECT_EQ(whatOf(ScreenKind::kWallGame, "6 / 4"), whatOf(ScreenKind::kTrainingGame, "6 / 4"));
  EXPECT_FALSE(whatOf(ScreenKind::kWallGame, "6 / 4").starts_with("bottom racket"));
  // The top racket's keys are the two-player game's only; the hit says it waits.
  for (ScreenKind kind : {ScreenKind::kWallGame, ScreenKind::kTrainingGame}) {
    for (const KeyHint& hint : hints[static_cast<int>(kind)]) EXPECT_NE(hint.keys, "Tab");
  }
  const auto& wall = hints[static_cast<int>(ScreenKind::kWallGame)];
  const auto hit = std::find_if(wall.begin(), wall.end(),
                                [](const KeyHint& hint) { return hint.keys == "Enter"; });
  ASSERT_NE(hit, wall.end());
  EXPECT_NE(hit->what.find("level with the racket"), std::string::npos) << hit->what;
  EXPECT_NE(hit->what.find("racket under the ball"), std::string::npos) << hit->what;
}

}  // namespace
}  // namespace quorvalent
