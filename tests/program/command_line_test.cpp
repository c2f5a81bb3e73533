/*
 * Checks parseCommandLine() and the help and version texts. Accepted command lines come from a
 * table in the code; rejected ones are read from a text file, where readMistakes() splits each
 * line at its tabs and unescaped() decodes each field. Both tables go through parse(), and the
 * tests then compare the fields of the CommandLine it returns.
 */
#include "program/command_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

using Action = CommandLine::Action;

CommandLine parse(std::vector<std::string_view> args) {
  return parseCommandLine(args);
}

struct Good {
  std::vector<std::string_view> args;
  Action action;
  int speed;
  bool closingScreen;
};

// Expected speed is 1 wherever no --speed is read. The row with --bogus expects help and no
// mistake, so parsing has to stop at --help while keeping the 2 read before it.
const Good kGood[] = {
    {{}, Action::kPlay, 1, false},
    {{"--speed", "4"}, Action::kPlay, 4, false},
    {{"--speed=2"}, Action::kPlay, 2, false},
    {{"--speed", "1", "--closing-screen"}, Action::kPlay, 1, true},
    {{"--closing-screen", "--speed=3", "--speed", "4"}, Action::kPlay, 4, true},  // the last wins
    {{"--help"}, Action::kHelp, 1, false},
    {{"-h"}, Action::kHelp, 1, false},
    {{"--version"}, Action::kVersion, 1, false},
    {{"--speed", "2", "--help", "--bogus"}, Action::kHelp, 2, false},  // read in order
};

TEST(CommandLine, ReadsTheOptions) {
  for (const Good& c : kGood) {
    const CommandLine line = parse(c.args);
    SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.args.begin(), c.args.end())));
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.speed, c.speed);
    EXPECT_EQ(line.closingScreen, c.closingScreen);
    EXPECT_EQ(line.mistake, "");
  }
}

// Every mistake is one line that names --help. The mistakes are a table the
// game's own test runs through the binary as well.
struct Mistake {
  // Owned strings, because the text they are cut from is gone once readMistakes() returns.
  std::vector<std::string> args;
  std::string line;
};

// A field of the table: \xHH is that byte, \\ a backslash.
std::string unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Tested before \x, so a doubled backslash followed by x41 gives a backslash and the text x41,
    // not the byte 0x41. A backslash that starts neither form is copied as it is.
    if (field[i] == '\\' && i + 1 < field.size() && field[i + 1] == '\\') {
      out += '\\';
      ++i;
    } else if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] == 'x') {
      // The two characters must be hex: std::stoi throws when the first is no digit.
      out += static_cast<char>(std::stoi(std::string(field.substr(i + 2, 2)), nullptr, 16));
      // Three here and one from the loop step over the four characters of \xHH.
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::vector<Mistake> readMistakes() {
  std::istringstream in(
      test_support::readFile(TENNIS_SOURCE_DIR "/tests/program/command_line_mistakes.txt"));
  std::vector<Mistake> mistakes;
  std::string text;
  while (std::getline(in, text)) {
    if (text.empty() || text[0] == '#') continue;
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each field ended by a tab is an argument, empty ones included; what follows the last tab is
    // the expected message. Splitting comes before unescaping, so \x09 puts a tab inside an
    // argument without ending it. A line with no tab means no arguments at all.
    for (std::size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1) {
      fields.push_back(unescaped(std::string_view(text).substr(start, tab - start)));
    }
    mistakes.push_back({fields, unescaped(std::string_view(text).substr(start))});
  }
  return mistakes;
}

TEST(CommandLine, HostTakesItsValueAsGiven) {
  EXPECT_EQ(parse({}).host, "");
  EXPECT_EQ(parse({"--host", "7777"}).host, "7777");
  EXPECT_EQ(parse({"--host=127.0.0.1:0", "--speed", "2"}).host, "127.0.0.1:0");
  EXPECT_EQ(parse({"--join", "http://a:1/#join=0"}).join, "http://a:1/#join=0");
  EXPECT_EQ(parse({"--relay=relay.example:7777"}).relay, "relay.example:7777");
}

TEST(CommandLine, AMistakeIsOneLineNamingHelp) {
  const std::vector<Mistake> mistakes = readMistakes();
  // With an empty table the loop below would pass without checking anything.
  ASSERT_FALSE(mistakes.empty()) << "tests/program/command_line_mistakes.txt unread";
  for (const Mistake& c : mistakes) {
    // The views point into c.args, which outlives this pass of the loop.
    const CommandLine line = parse(std::vector<std::string_view>(c.args.begin(), c.args.end()));
    EXPECT_EQ(line.action, Action::kMistake) << c.line;
    EXPECT_EQ(line.mistake,
              std::string("quorvalent-tennis: ") + c.line + " (see quorvalent-tennis --help)");
    EXPECT_EQ(line.mistake.find('\n'), std::string::npos) << c.line;
  }
}

// The launcher's options: the folder as given (the last one wins), and the
// box; without them, neither.
TEST(CommandLine, ReadsTheLaunchersOptions) {
  EXPECT_EQ(parse({}).keepRunsIn, "");
  EXPECT_FALSE(parse({}).errorBox);
  const CommandLine line = parse({"--keep-runs", "/a b/runs", "--error-box", "--speed", "2"});
  EXPECT_EQ(line.action, Action::kPlay);
  EXPECT_EQ(line.keepRunsIn, "/a b/runs");
  EXPECT_TRUE(line.errorBox);
  EXPECT_EQ(line.speed, 2);
  // After the equals sign even text starting with dashes is the value, not another option.
  EXPECT_EQ(parse({"--keep-runs", "first", "--keep-runs=--second"}).keepRunsIn, "--second");
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionTheVersion) {
  const std::string usage = usageText();
  for (const char* option : {"--speed N", "--closing-screen", "--keep-runs DIR", "--error-box",
                             "--host [ADDRESS:]PORT", "--join LINK", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(versionText(), "Quorvalent Tennis " TENNIS_VERSION "\n");
}

// --help is read in a terminal: the keys' rows, written for the README's
// table, lose its backquotes and wrap as the options do.
TEST(CommandLine, HelpFitsATerminal) {
  std::istringstream lines(usageText());
  for (std::string line; std::getline(lines, line);) {
    std::size_t columns = 0;
    // Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): the three
    // bytes of … add one column.
    for (char c : line) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    EXPECT_LE(columns, 79u) << line;
    EXPECT_EQ(line.find('`'), std::string::npos) << line;
  }
  const std::string usage = usageText();
  EXPECT_NE(usage.find("    PrintScreen: save the screen as quorvalent-0001.png, … in the current\n"
                       "      directory\n"),
            std::string::npos)
      << usage;
}

}  // namespace
}  // namespace quorvalent
