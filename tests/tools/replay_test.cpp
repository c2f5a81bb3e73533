#include "tools/replay/replay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_files.h"
#include "tools/replay/script.h"

namespace quorvalent::replay {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Past the logo and the welcome screen, both players named.
constexpr const char* kToMenu =
    "0 Space\n"
    "100 Space\n"
    "200 \"Ann\" Enter\n"
    "300 \"Bob\" Enter\n";

// A wall game: the serve is returned, climbs to the wall and comes back;
// Escape ends the game and Ctrl+Q the run.
const std::string kWallGame = std::string(kToMenu) +
                              "400 \"1\"\n"
                              "+600 Enter\n"
                              "+60000 Esc\n"
                              "+2000 Ctrl+Q\n";

std::vector<ScriptEvent> events(const std::string& text) {
  const ParsedScript script = parseScript(text);
  EXPECT_TRUE(script.ok()) << script.errors.front();
  return script.events;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::set<std::string> filesUnder(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) names.insert(fs::relative(entry.path(), dir).string());
  }
  return names;
}

TEST(Replay, TheSameSeedAndScriptGiveByteIdenticalOutputs) {
  ScratchDir scratch("determinism");
  ReplayOptions options;
  options.seed = 7;
  options.frames = true;
  options.outDir = scratch.path() / "a";
  runReplay(events(kWallGame), options);
  options.outDir = scratch.path() / "b";
  runReplay(events(kWallGame), options);

  const auto names = filesUnder(scratch.path() / "a");
  ASSERT_EQ(names, filesUnder(scratch.path() / "b"));
  for (const char* name : {"trace.jsonl", "console.txt", "errors.txt", "tennis.dat"}) {
    EXPECT_TRUE(names.count(name)) << name;
  }
  for (const std::string& name : names) {
    // Not EXPECT_EQ: pages of PNG bytes and trace lines would hide the name.
    EXPECT_TRUE(readFile(scratch / "a" / name) == readFile(scratch / "b" / name))
        << name << " differs between the two runs";
  }
}

TEST(Replay, WritesAPngAtEveryDelayAndEveryWaitForAKey) {
  ScratchDir scratch("frames");
  ReplayOptions options;
  options.frames = true;
  options.outDir = scratch.path();
  runReplay(events(kWallGame), options);

  std::vector<std::string> delayTimes;
  for (const std::string& line : lines(readFile(scratch.path() / "trace.jsonl"))) {
    if (line.find("\"call\": \"delayMs\"") == std::string::npos) continue;
    delayTimes.push_back(line.substr(6, line.find(',') - 6));  // {"t": T, ...
  }
  ASSERT_GT(delayTimes.size(), 100u);  // the game ran for a minute of frames

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(scratch.path() / "frames")) {
    names.push_back(entry.path().filename().string());
    EXPECT_EQ(readFile(entry.path()).substr(0, 8), "\x89PNG\r\n\x1a\n") << names.back();
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> frameDelayTimes;
  std::vector<std::string> waitTimes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    char number[32];
    std::snprintf(number, sizeof number, "%06zu-", i + 1);
    ASSERT_EQ(names[i].substr(0, 7), number) << "frames are numbered in order without gaps";
    const std::string rest = names[i].substr(7, names[i].size() - 7 - 4);  // T or T-wait
    const auto dash = rest.find('-');
    if (dash == std::string::npos) {
      frameDelayTimes.push_back(rest);
    } else {
      EXPECT_EQ(rest.substr(dash), "-wait");
      waitTimes.push_back(rest.substr(0, dash));
    }
  }
  EXPECT_EQ(frameDelayTimes, delayTimes);
  // The welcome screen, the two name prompts and the menu wait for keys
  // scripted later; so does the menu after the game.
  const std::vector<std::string> expectedWaits = {"0", "100", "200", "300"};
  ASSERT_EQ(waitTimes.size(), expectedWaits.size() + 1);
  EXPECT_EQ(std::vector<std::string>(waitTimes.begin(), waitTimes.begin() + 4), expectedWaits);
}

// An earlier run's frames go, and only they: pictures of other names stay,
// and a link to a folder elsewhere is neither followed nor written through.
TEST(Replay, FramesOfAnEarlierRunAreReplacedAndNothingElse) {
  ScratchDir scratch("old-frames");
  const fs::path frames = scratch.path() / "frames";
  fs::create_directories(frames / "000003-1.png");  // a folder, whatever its name
  const std::vector<std::string> ours = {"999999-1.png", "000002-10-wait.png", "1234567-5.png",
                                         "at-500.png"};
  const std::vector<std::string> theirs = {"photo.png", "12-3.png",     "000001-5.png.txt",
                                           "at-x.png",  "000001-.png",  "000001-5-wait2.png",
                                           "at-.png",   "000001-5.PNG", "a000001-5.png"};
  for (const auto& name : ours) writeFile(frames / name, "old");
  for (const auto& name : theirs) writeFile(frames / name, "theirs");
  ScratchDir elsewhere("pictures");
  writeFile(elsewhere / "000001-0.png", "a photo");
  fs::create_symlink(elsewhere / "000001-0.png", frames / "000004-0.png");  // ours: the link goes
  ReplayOptions options;
  options.frames = true;
  options.outDir = scratch.path();
  const ReplayResult result = runReplay(events(std::string(kToMenu) + "400 Ctrl+Q\n"), options);
  EXPECT_EQ(result.oldFramesRemoved, ours.size() + 1);
  for (const auto& name : ours) EXPECT_FALSE(fs::exists(frames / name)) << name;
  for (const auto& name : theirs) EXPECT_EQ(readFile(frames / name), "theirs") << name;
  EXPECT_TRUE(fs::is_directory(frames / "000003-1.png"));
  EXPECT_EQ(readFile(elsewhere / "000001-0.png"), "a photo");
  const std::set<std::string> now = filesUnder(frames);
  EXPECT_TRUE(std::any_of(now.begin(), now.end(), [&theirs](const std::string& name) {
    return name.starts_with("000001-") && std::count(theirs.begin(), theirs.end(), name) == 0;
  })) << "this run's first frame";
}

TEST(Replay, AFramesFolderThatLinksOutOfTheOutputIsRefused) {
  ScratchDir scratch("linked-frames");
  ScratchDir pictures("pictures");
  writeFile(pictures / "000001-0.png", "a photo");
  fs::create_symlink(pictures.path(), scratch / "frames");
  for (const bool everyFrame : {true, false}) {
    ReplayOptions options;
    options.frames = everyFrame;
    if (!everyFrame) options.framesAt = {0};
    options.outDir = scratch.path();
    try {
      runReplay(events(std::string(kToMenu) + "400 Ctrl+Q\n"), options);
      ADD_FAILURE() << "the replay ran through the link";
    } catch (const ReplayError& error) {
      EXPECT_NE(std::string(error.what()).find("is a symbolic link out of the output folder"),
                std::string::npos)
          << error.what();
    }
    EXPECT_EQ(filesUnder(pictures.path()), std::set<std::string>{"000001-0.png"});
    EXPECT_EQ(readFile(pictures / "000001-0.png"), "a photo");
  }
  // A link to a folder inside the output is the output's own.
  fs::remove(scratch / "frames");
  fs::create_directory(scratch / "mine");
  fs::create_symlink("mine", scratch / "frames");
  ReplayOptions options;
  options.frames = true;
  options.outDir = scratch.path();
  EXPECT_NO_THROW(runReplay(events(std::string(kToMenu) + "400 Ctrl+Q\n"), options));
  EXPECT_FALSE(filesUnder(scratch / "mine").empty());
}

TEST(Replay, FrameNamesAreTheReplaysOwn) {
  for (const char* name : {"000001-0.png", "000001-0-wait.png", "1000000-99.png", "at-0.png"}) {
    EXPECT_TRUE(isFrameName(name)) << name;
  }
  for (const char* name : {"00001-0.png", "000001-0", "000001-0-wait", "at-1.png.png", "x.png",
                           "000001--1.png", "000001-0-wait-wait.png", ""}) {
    EXPECT_FALSE(isFrameName(name)) << name;
  }
}

// The time of every delay in the trace, in order.
std::vector<int64_t> delayTimes(const fs::path& trace) {
  std::vector<int64_t> times;
  for (const std::string& line : lines(readFile(trace))) {
    if (line.find("\"call\": \"delayMs\"") != std::string::npos) {
      times.push_back(std::stoll(line.substr(6)));  // {"t": T, ...
    }
  }
  return times;
}

// --frame-at T gives the frame that --frames writes last at or before T.
TEST(Replay, AFrameAtATimeIsTheLastFrameTakenAtOrBeforeIt) {
  ScratchDir scratch("frame-at");
  ReplayOptions options;
  options.frames = true;
  options.outDir = scratch.path() / "all";
  runReplay(events(kWallGame), options);
  std::vector<std::pair<int64_t, fs::path>> frames;  // in the order taken
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(options.outDir / "frames")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    frames.push_back({std::stoll(name.substr(7)), options.outDir / "frames" / name});
  }
  const auto lastAtOrBefore = [&](int64_t at_ms) {
    fs::path found;
    for (const auto& [t_ms, path] : frames) {
      if (t_ms <= at_ms) found = path;
    }
    return found;
  };

  const std::vector<int64_t> delays = delayTimes(options.outDir / "trace.jsonl");
  ASSERT_GT(delays.size(), 60u);
  const int64_t frame50 = delays[50];
  // Times on a frame, just before and after one, between the waits for the
  // names, and past the end of the run.
  const std::vector<int64_t> times = {0, 150, frame50 - 1, frame50, frame50 + 1, 100000000};
  ASSERT_NE(readFile(lastAtOrBefore(frame50 - 1)), readFile(lastAtOrBefore(frame50)))
      << "the frames around " << frame50 << " must differ to tell them apart";

  options.frames = false;
  options.framesAt = times;
  options.framesAt.push_back(150);  // asked twice, written once
  options.outDir = scratch.path() / "chosen";
  runReplay(events(kWallGame), options);
  std::set<std::string> expectedNames;
  for (const int64_t at_ms : times) {
    const std::string name = "at-" + std::to_string(at_ms) + ".png";
    expectedNames.insert(name);
    const fs::path expected = lastAtOrBefore(at_ms);
    ASSERT_FALSE(expected.empty()) << at_ms;
    // Not EXPECT_EQ, as above.
    EXPECT_TRUE(readFile(options.outDir / "frames" / name) == readFile(expected))
        << name << " differs from " << expected.filename();
  }
  EXPECT_EQ(filesUnder(options.outDir / "frames"), expectedNames) << "only the frames asked for";
}

// Runs the tool with the given arguments and returns its exit status; its
// standard error goes to stderr_path.
int runTool(std::initializer_list<std::string> arguments, const fs::path& stderr_path) {
  // Built by appending: GCC 12 warns wrongly about chains of operator+ here.
  std::string command = "'";
  command += TENNIS_REPLAY_TOOL;
  command += "'";
  for (const std::string& argument : arguments) {
    command += " '";
    command += argument;
    command += "'";
  }
  command += " 2>'";
  command += stderr_path.string();
  command += "'";
  const int raw = std::system(command.c_str());
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// The tool itself, as a person runs it.
struct ToolCase {
  const char* label;
  std::string script;
  int status;
  std::string console;  // all of console.txt; none when the script is refused
  // All of standard error and errors.txt; when the script is refused, a part
  // of the message, as the message names the script's temporary path.
  std::string errors;
};

void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.label;
}

class Tool : public testing::TestWithParam<ToolCase> {};

TEST_P(Tool, ExitsWithTheProgramsStatus) {
  const ToolCase& c = GetParam();
  ScratchDir scratch(c.label);
  const fs::path script = scratch / "keys.txt";
  const fs::path out = scratch / "out dir";
  const fs::path stderrPath = scratch / "stderr.txt";
  writeFile(script, c.script);
  const int status = runTool({script.string(), "--out", out.string(), "--seed", "3"}, stderrPath);
  EXPECT_EQ(status, c.status);
  const std::string errors = readFile(stderrPath);

  if (c.status == 2) {
    ASSERT_FALSE(c.errors.empty());
    EXPECT_NE(errors.find(c.errors), std::string::npos) << errors;
    // Twenty bad lines at most are described, then counted.
    EXPECT_LE(std::count(errors.begin(), errors.end(), '\n'), kMaxReportedErrors + 1) << errors;
    EXPECT_FALSE(fs::exists(out)) << "a bad script must not run";
    return;
  }
  EXPECT_EQ(errors, c.errors);
  // The program ran in DIR: its results log is there.
  EXPECT_TRUE(fs::exists(out / "tennis.dat"));
  EXPECT_EQ(readFile(out / "console.txt"), c.console);
  EXPECT_EQ(readFile(out / "errors.txt"), c.errors);
}

const ToolCase kToolCases[] = {
    {"CtrlQ", std::string(kToMenu) + "400 Ctrl+Q\n", 0,
     "Quorvalent Tennis\r\nThanks for playing!\r\n", ""},
    // A break ends the run at once: no closing lines after the ^C.
    {"CtrlBreak", std::string(kToMenu) + "400 \"1\"\n+3000 Ctrl+Break\n", 255, "^C\r\n", ""},
    {"CtrlBreakInNameEntry", "0 Space\n100 Space\n200 \"An\" Ctrl+Break\n", 255, "^C\r\n", ""},
    {"ScriptEndsWhileTheProgramWaits", kToMenu, 3, "",
     "headless: the key script has ended while the program waits in a key poll loop\n"},
    {"BadScript", std::string(kToMenu) + "400 Ctrl+Nope\n", 2, "", "line 5: unknown key name"},
    // A wall game with the ball never served: nothing would end it.
    {"AGameLeftRunningStopsAnHourAfterTheLastKey",
     "0 Space\n0 Enter\n0 \"A\" Enter\n0 \"B\" Enter\n0 \"1\"\n1000 Ctrl+Q\n", 3, "",
     "headless: the key script ended at 1000 ms and 3600000 ms later the program still had not "
     "waited for a key\n"},
    {"ManyBadLines",
     "0 a\n" +
         [] {
           std::string lines;
           for (int i = 0; i < 25; ++i) lines += "x\n";
           return lines;
         }(),
     2, "", "keys.txt: 5 more bad lines\n"},
};

INSTANTIATE_TEST_SUITE_P(Replay, Tool, testing::ValuesIn(kToolCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Replay, AFrameTimeMustBeANumberOfMilliseconds) {
  ScratchDir scratch("bad-frame-at");
  const fs::path script = scratch.path() / "keys.txt";
  writeFile(script, std::string(kToMenu) + "400 Ctrl+Q\n");
  const fs::path stderrPath = scratch.path() / "stderr.txt";
  for (const char* bad : {"-5", "1.5", "", "12ms"}) {
    const fs::path out = scratch.path() / "out";
    EXPECT_EQ(runTool({script.string(), "--out", out.string(), "--frame-at", bad}, stderrPath), 2)
        << bad;
    EXPECT_NE(readFile(stderrPath).find("--frame-at needs a time"), std::string::npos) << bad;
    EXPECT_FALSE(fs::exists(out)) << bad;
  }
  EXPECT_EQ(runTool({script.string(), "--out", (scratch.path() / "good").string(), "--seed", "1",
                     "--frame-at", "250"},
                    stderrPath),
            0);
  EXPECT_TRUE(fs::exists(scratch.path() / "good" / "frames" / "at-250.png"));
}

TEST(Replay, UntilAndMaxTraceMbBoundARunThatNothingEnds) {
  ScratchDir scratch("bounds");
  const fs::path script = scratch / "keys.txt";
  writeFile(script, "0 Space\n0 Enter\n0 \"A\" Enter\n0 \"B\" Enter\n0 \"1\"\n1000 Ctrl+Q\n");
  const fs::path stderrPath = scratch / "stderr.txt";
  const fs::path out = scratch / "out";
  EXPECT_EQ(runTool({script.string(), "--out", out.string(), "--seed", "1", "--until", "5000"},
                    stderrPath),
            3);
  EXPECT_EQ(readFile(stderrPath),
            "headless: the key script ended at 1000 ms and 5000 ms later the program still had "
            "not waited for a key\n");
  const std::vector<int64_t> delays = delayTimes(out / "trace.jsonl");
  ASSERT_FALSE(delays.empty());
  EXPECT_LE(delays.back(), 6000);
  EXPECT_GT(delays.back(), 5000);

  EXPECT_EQ(runTool({script.string(), "--out", out.string(), "--seed", "1", "--max-trace-mb", "1"},
                    stderrPath),
            2);
  EXPECT_EQ(readFile(stderrPath),
            "quorvalent-replay: the trace has reached its limit of 1048576 bytes; the run is "
            "stopped\n");
  EXPECT_LE(fs::file_size(out / "trace.jsonl"), 1u << 20);

  // The largest bound does not overflow: the run goes on until the trace bound stops it.
  EXPECT_EQ(runTool({script.string(), "--out", out.string(), "--seed", "1", "--until",
                     "9223372036854775807", "--max-trace-mb", "1"},
                    stderrPath),
            2);
  for (const char* bad : {"-1", "x", ""}) {
    EXPECT_EQ(runTool({script.string(), "--out", out.string(), "--until", bad}, stderrPath), 2);
    EXPECT_NE(readFile(stderrPath).find("--until needs a time"), std::string::npos) << bad;
  }
  EXPECT_EQ(runTool({script.string(), "--out", out.string(), "--max-trace-mb", "0"}, stderrPath),
            2);
  EXPECT_NE(readFile(stderrPath).find("--max-trace-mb needs a size"), std::string::npos);
}

// Joined by appending: GCC 12 warns wrongly about chains of operator+.
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out += part;
  return out;
}

// A directory or a closed standard input is no empty script.
TEST(Replay, AScriptThatCannotBeReadIsAnErrorNamingIt) {
  ScratchDir scratch("unreadable");
  const fs::path out = scratch / "out";
  const fs::path stderrPath = scratch / "stderr.txt";
  const std::string dir = scratch.path().string();
  const std::string missing = (scratch / "missing").string();
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {joined({"'", dir, "'"}), joined({"cannot read ", dir, ": Is a directory"})},
      {"- <&-", "cannot read standard input: Bad file descriptor"},
      {joined({"- <'", dir, "'"}), "cannot read standard input: Is a directory"},
      {joined({"'", missing, "'"}),
       joined({"cannot read ", missing, ": No such file or directory"})},
  };
  for (const auto& c : cases) {
    const std::string command = joined({"'", TENNIS_REPLAY_TOOL, "' ", c.arguments, " --out '",
                                        out.string(), "' 2>'", stderrPath.string(), "'"});
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2) << c.arguments;
    std::string message = c.message;
#ifdef __EMSCRIPTEN__
    // Under Node the runtime opens the standard input for the program and
    // calls any it cannot read missing; the refusal itself is the tool's.
    if (c.arguments[0] == '-') message = "cannot read standard input: No such file or directory";
#endif
    EXPECT_EQ(readFile(stderrPath), joined({"quorvalent-replay: ", message, "\n"})) << c.arguments;
    EXPECT_FALSE(fs::exists(out)) << c.arguments;
  }
}

TEST(Replay, WithoutASeedTheClockSeedIsPrintedAndReplaysTheSameRun) {
  ScratchDir scratch("clock-seed");
  const fs::path script = scratch.path() / "keys.txt";
  writeFile(script, kWallGame);
  const fs::path stderrPath = scratch.path() / "stderr.txt";
  ASSERT_EQ(runTool({script.string(), "--out", (scratch.path() / "a").string()}, stderrPath), 0);
  const std::string message = readFile(stderrPath);
  const std::string tag = "quorvalent-replay: seed ";
  ASSERT_EQ(message.substr(0, tag.size()), tag) << message;
  const std::string seed = message.substr(tag.size(), message.find(' ', tag.size()) - tag.size());
  ASSERT_EQ(runTool({script.string(), "--out", (scratch.path() / "b").string(), "--seed", seed},
                    stderrPath),
            0);
  EXPECT_EQ(readFile(scratch.path() / "a" / "trace.jsonl"),
            readFile(scratch.path() / "b" / "trace.jsonl"));
}

TEST(Replay, ACtrlQRunLeavesAnEmptyLogAndNoErrors) {
  ScratchDir scratch("ctrl-q");
  ReplayOptions options;
  options.outDir = scratch.path();
  const ReplayResult result = runReplay(events(std::string(kToMenu) + "400 Ctrl+Q\n"), options);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(readFile(scratch.path() / "tennis.dat"), "");
  EXPECT_EQ(readFile(scratch.path() / "errors.txt"), "");
  // Every key the program read is in the trace, in order: two title waits,
  // the names with their Enters, then Ctrl+Q in the menu.
  std::string bytes;
  for (const std::string& line : lines(readFile(scratch.path() / "trace.jsonl"))) {
    const auto at = line.find("\"byte\": ");
    if (at != std::string::npos) bytes += static_cast<char>(std::stoi(line.substr(at + 8)));
  }
  EXPECT_EQ(bytes, "  Ann\rBob\r\x11");
}

}  // namespace
}  // namespace quorvalent::replay
