#include "program/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Every mistake is one line that names --help.
struct Mistake {
  std::vector<std::string_view> args;
  const char* line;
};

const Mistake kMistakes[] = {
    {{"--bogus"}, "unknown option --bogus"},
    {{"-x"}, "unknown option -x"},
    {{"--speed"}, "--speed needs a number from 1 to 4"},
    {{"--speed", "0"}, "the speed must be a whole number from 1 to 4, not '0'"},
    {{"--speed", "5"}, "the speed must be a whole number from 1 to 4, not '5'"},
    {{"--speed", "-1"}, "the speed must be a whole number from 1 to 4, not '-1'"},
    {{"--speed", "2.5"}, "the speed must be a whole number from 1 to 4, not '2.5'"},
    {{"--speed", " 2"}, "the speed must be a whole number from 1 to 4, not ' 2'"},
    {{"--speed="}, "the speed must be a whole number from 1 to 4, not ''"},
    {{"--speed=99999999999999999999"},
     "the speed must be a whole number from 1 to 4, not '99999999999999999999'"},
    {{"--Speed=2"}, "unknown option --Speed=2"},
    {{"tennis.dat"}, "unexpected argument 'tennis.dat': the game takes only options"},
    {{""}, "unexpected argument '': the game takes only options"},
    {{"--closing-screen", "x"}, "unexpected argument 'x': the game takes only options"},
    {{"--bad\x1b[2J\nline"}, "unknown option --bad\\x1B[2J\\x0Aline"},
    // A C1 CSI is escaped; a Cyrillic П stays.
    {{"--\xc2\x9b"
      "2J-\xd0\x9f"},
     "unknown option --\\xC2\\x9B"
     "2J-\xd0\x9f"},
    {{"--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
     "unknown option --aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..."},
    // Bytes that are not UTF-8 are escaped too; a cut never splits a character.
    {{"--\xff\xd0x"}, "unknown option --\\xFF\\xD0x"},
    {{"--aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\xd0\x9f"},
     "unknown option --aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..."},
    {{"--bogus", "--help"}, "unknown option --bogus"},
    {{"--keep-runs"}, "--keep-runs needs a folder"},
    {{"--keep-runs="}, "--keep-runs needs a folder"},
    {{"--host"}, "--host needs [ADDRESS:]PORT"},
    {{"--host="}, "--host needs [ADDRESS:]PORT"},
    {{"--join"}, "--join needs the host's link"},
    {{"--relay"}, "--relay needs ADDRESS:PORT"},
    {{"--relay", "a:1", "--join", "http://a:1/#join=0"},
     "--host or --relay and --join do not go together: a game hosts or joins"},
    {{"--host", "7777", "--join", "http://a:1/#join=0"},
     "--host or --relay and --join do not go together: a game hosts or joins"},
};

TEST(CommandLine, HostTakesItsValueAsGiven) {
  EXPECT_EQ(parse({}).host, "");
  EXPECT_EQ(parse({"--host", "7777"}).host, "7777");
  EXPECT_EQ(parse({"--host=127.0.0.1:0", "--speed", "2"}).host, "127.0.0.1:0");
  EXPECT_EQ(parse({"--join", "http://a:1/#join=0"}).join, "http://a:1/#join=0");
  EXPECT_EQ(parse({"--relay=relay.example:7777"}).relay, "relay.example:7777");
}

TEST(CommandLine, AMistakeIsOneLineNamingHelp) {
  for (const Mistake& c : kMistakes) {
    const CommandLine line = parse(c.args);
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
  EXPECT_EQ(parse({"--keep-runs", "first", "--keep-runs=--second"}).keepRunsIn, "--second");
}

TEST(CommandLine, HelpNamesEveryOptionAndVersionTheVersion) {
  const std::string usage = usageText();
  for (const char* option : {"--speed N", "--closing-screen", "--keep-runs DIR", "--error-box",
                             "--host [ADDRESS:]PORT", "--join LINK", "--help", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  EXPECT_EQ(versionText(), "Quorvalent Tennis " QT_VERSION "\n");
}

}  // namespace
}  // namespace quorvalent
