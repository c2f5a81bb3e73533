// The replay tool and the recorder as a person runs them: their command
// lines, and what they say when something is wrong.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

// Starts the built replay and recorder programs through a shell in a scratch directory, then
// compares exit status, output and the files left behind with exact expectations. The tables
// kMistakes, kProblems and kRefusals feed parameterised tests, which pass a row to run() and judge
// the Ran it hands back. Rows of the first two refer to kReplay or kRecord by reference, so those
// strings are defined before the tables. Where kRecord is empty, the recorder's tests skip
// themselves at run time. The tests expect status 2 for a refusal or an error met on the way, and
// status 1 for a recording whose game did not start.
struct Ran {
  // No process exits with -1, so a run that did not end normally cannot pass for an expected 0, 1
  // or 2.
  int status = -1;
  std::string out;
  std::string err;
};

// Makes one shell word of any text. Nothing is special to the shell between single quotes except
// the closing quote, so spaces, $ and escape bytes need no care.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A quote cannot be escaped inside single quotes: the word is closed, an escaped quote
      // added, and the word reopened. So it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// Runs tool with the arguments in dir, after the shell words of `before`
// (limits, redirections); a recorder that got past its checks finds no
// display and ends at once.
Ran run(const fs::path& dir, const std::string& tool, const std::vector<std::string>& arguments,
        const std::string& before = "") {
  // Built by appending: GCC 12 warns wrongly about chains of operator+.
  std::string command = "cd ";
  command += shellQuoted(dir.string());
  command += " && ";
  // Goes in unquoted, unlike the arguments, so that its `;`, `&&` or `|` act on the shell. Text
  // given here has to end with such an operator, or the env that follows would become one of its
  // arguments.
  command += before;
  // Without the two display variables, and with SDL held to its x11 driver, no window can open
  // even on a developer's desktop. A tool that hangs is ended by timeout after 60 seconds with
  // status 124, which no test here expects.
  command += " env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 60 ";
  command += shellQuoted(tool);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += shellQuoted(argument);
  }
  // The redirections come last, so with a pipe in `before` they apply to the tool, the pipe's last
  // command, whose status is also the one the shell returns.
  command += " >";
  command += shellQuoted((dir / ".stdout").string());
  command += " 2>";
  command += shellQuoted((dir / ".stderr").string());
  // In a shell of its own: `before` may set limits.
  command = "sh -c " + shellQuoted(command);
  Ran ran;
  const int raw = std::system(command.c_str());
  // system() gives a wait status, not an exit code: on Linux an exit with 2 arrives as 512, and
  // WEXITSTATUS turns it back into 2. The code is that of the inner shell, which passes on the
  // code of the last command it ran.
  ran.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  ran.out = readFile(dir / ".stdout");
  ran.err = readFile(dir / ".stderr");
  // The captured output lies in the directory under test, so it has to go before a test lists that
  // directory with namesIn() and compares the result with what was there before.
  fs::remove(dir / ".stdout");
  fs::remove(dir / ".stderr");
  return ran;
}

// A bound on the memory a tool may take. AddressSanitizer reserves more
// address space than any such limit allows: there its own bound on one
// allocation stands in.
// Under Node, WebAssembly's own memory bound does.
#if defined(__SANITIZE_ADDRESS__)
const std::string kMemoryLimit = "export ASAN_OPTIONS=$ASAN_OPTIONS:max_allocation_size_mb=1000;";
#elif defined(__EMSCRIPTEN__)
const std::string kMemoryLimit = "";
#else
// The shell counts in units of 1024 bytes, so this is about 1 GB of address space. The tool
// inherits the limit from the shell that sets it, and the closing semicolon lets the command
// follow directly.
const std::string kMemoryLimit = "ulimit -v 1000000;";
#endif

const std::string kReplay = TENNIS_REPLAY_TOOL;
// Empty in a build without the SDL backend: its tests are skipped.
#ifdef TENNIS_RECORD_TOOL
const std::string kRecord = TENNIS_RECORD_TOOL;
#else
const std::string kRecord;
#endif

// The names in a directory, the ones this file's runner uses aside.
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // A directory is iterated in no particular order; sorted lists can be compared with == before
  // and after a run. Subdirectories are listed by name but not entered.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ToolCommandLine, HelpAndVersionGoToStandardOutput) {
  ScratchDir scratch("help");
  for (const std::string& tool : {kReplay, kRecord}) {
    if (tool.empty()) continue;
    const std::string name = fs::path(tool).stem().string();
    for (const char* help : {"--help", "-h"}) {
      const Ran ran = run(scratch.path(), tool, {help});
      EXPECT_EQ(ran.status, 0) << name << ' ' << help;
      // The 7 is the length of "usage: ". For a tool named quorvalent-replay, 17 characters long,
      // the first 24 characters are compared, and the rest of the help text is free to change.
      EXPECT_EQ(ran.out.substr(0, 7 + name.size()), "usage: " + name) << ran.out;
      EXPECT_EQ(ran.err, "") << name;
    }
    const Ran ran = run(scratch.path(), tool, {"--version"});
    EXPECT_EQ(ran.status, 0) << name;
    EXPECT_EQ(ran.out, name + " (Quorvalent Tennis) " TENNIS_VERSION "\n");
    EXPECT_EQ(ran.err, "") << name;
  }
  // Asking for help or the version must leave no file behind, for either tool.
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{});
}

// One wrong command line and the complaint it earns. The tool is held by reference, so it must
// name a string that outlives the table, as kReplay and kRecord do.
struct Mistake {
  const std::string& tool;
  std::vector<std::string> arguments;
  std::string message;  // without the tool's name and the pointer to --help
};

// GoogleTest finds this by argument-dependent lookup and prints the command line for a failing
// row; the brackets keep an empty argument visible, as in " []".
void PrintTo(const Mistake& m, std::ostream* os) {
  *os << fs::path(m.tool).stem().string();
  for (const std::string& a : m.arguments) *os << " [" << a << ']';
}

class ArgumentMistake : public testing::TestWithParam<Mistake> {};

// One line naming --help, status 2, and nothing done.
TEST_P(ArgumentMistake, IsOneLineNamingHelp) {
  const Mistake& m = GetParam();
  // The table is the same in every build, so a recorder row still becomes a test without a
  // recorder and has to step aside here, before the empty path is run as a command.
  if (m.tool.empty()) GTEST_SKIP() << "no recorder in this build";
  ScratchDir scratch("mistake");
  const std::string name = fs::path(m.tool).stem().string();
  const Ran ran = run(scratch.path(), m.tool, m.arguments);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  // Compared whole, so a second line, or a message that reached the terminal twice, fails too.
  EXPECT_EQ(ran.err, name + ": " + m.message + " (see " + name + " --help)\n");
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{});
}

// No a.keys is ever made, so these rows also show that the arguments are judged before the script
// is opened. The seed rows sit just outside an unsigned 64-bit number: 18446744073709551615 is
// 2^64 - 1, and one more must be refused rather than wrap round to 0. The size rows do the same
// with 0 and 1000001 around the range 1 to 1000000. The last seed row expects the escape byte to
// come back as the four visible characters \x1B.
const Mistake kMistakes[] = {
    {kReplay, {}, "no script given"},
    {kReplay, {"a.keys"}, "--out DIR is required"},
    {kReplay, {"a.keys", "--out", ""}, "--out needs a directory, not ''"},
    {kReplay, {"a.keys", "b.keys", "--out", "d"}, "only one script, please: 'b.keys'"},
    {kReplay, {"a.keys", "--out"}, "--out needs a directory"},
    {kReplay, {"a.keys", "--out", "d", "--fast"}, "unknown option --fast"},
    {kReplay, {"a.keys", "--out", "d", "--seed"}, "--seed needs a number"},
    {kReplay,
     {"a.keys", "--out", "d", "--seed", "-1"},
     "--seed needs a number from 0 to 18446744073709551615, not '-1'"},
    {kReplay,
     {"a.keys", "--out", "d", "--seed", "18446744073709551616"},
     "--seed needs a number from 0 to 18446744073709551615, not '18446744073709551616'"},
    {kReplay,
     {"a.keys", "--out", "d", "--frame-at", "1.5"},
     "--frame-at needs a time of 0 ms or more, not '1.5'"},
    {kReplay, {"a.keys", "--out", "d", "--until"}, "--until needs a time in milliseconds"},
    {kReplay,
     {"a.keys", "--out", "d", "--until", "-1"},
     "--until needs a time of 0 ms or more, not '-1'"},
    {kReplay,
     {"a.keys", "--out", "d", "--max-trace-mb", "0"},
     "--max-trace-mb needs a size from 1 to 1000000 MB, not '0'"},
    {kReplay,
     {"a.keys", "--out", "d", "--max-frames-mb", "1000001"},
     "--max-frames-mb needs a size from 1 to 1000000 MB, not '1000001'"},
    {kReplay,
     {"a.keys", "--out", "d", "--seed", "\x1b[2J"},
     "--seed needs a number from 0 to 18446744073709551615, not '\\x1B[2J'"},
    {kRecord, {}, "no script given to write"},
    {kRecord, {"a.keys", "b.keys"}, "only one script, please: 'b.keys'"},
    {kRecord, {"--fast", "a.keys"}, "unknown option --fast"},
    {kRecord, {"--speed", "5", "a.keys"}, "the speed must be a whole number from 1 to 4, not '5'"},
    {kRecord, {"a.keys", "--speed"}, "--speed needs a number from 1 to 4"},
    {kRecord, {""}, "the script's name is empty"},
    {kRecord,
     {"-"},
     "the game writes its closing lines on standard output: name a file for the script"},
};

INSTANTIATE_TEST_SUITE_P(Tools, ArgumentMistake, testing::ValuesIn(kMistakes));

// What the tool is given to work on, made in the scratch directory first.
struct Problem {
  // Serves three ends: the scratch directory's name, the printed parameter and the test's own
  // name. For the last it must be unique in the table and hold only letters, digits and
  // underscores.
  const char* label;
  // May be left empty, in which case the tool starts in an empty directory.
  std::function<void(const fs::path& dir)> setUp;
  const std::string& tool;
  std::vector<std::string> arguments;
  std::string message;  // the whole of standard error
  // Shell words for run() to put ahead of the command, with their own closing operator.
  std::string before = "";
};

void PrintTo(const Problem& p, std::ostream* os) {
  *os << p.label;
}

class ToolProblem : public testing::TestWithParam<Problem> {};

// Checks the status and the whole of standard error, but not standard output or the files left,
// since a run that fails midway may already have made its directory.
TEST_P(ToolProblem, IsReportedWithItsReason) {
  const Problem& p = GetParam();
  if (p.tool.empty()) GTEST_SKIP() << "no recorder in this build";
  ScratchDir scratch(p.label);
  if (p.setUp) p.setUp(scratch.path());
  const Ran ran = run(scratch.path(), p.tool, p.arguments, p.before);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, p.message);
}

// Past the logo and the names, then Ctrl+Q: a run with a short trace.
constexpr const char* kQuit = "0 Space\n0 Space\n0 \"A\" Enter\n0 \"B\" Enter\n0 Ctrl+Q\n";
// A wall game nothing ends: its trace grows by a line every half second.
constexpr const char* kEndless = "0 Space\n0 Space\n0 \"A\" Enter\n0 \"B\" Enter\n0 \"1\"\n";

// Returns a setup step that writes s.keys and then calls `more`, if there is one, so that `more`
// finds the script in place. Only the pointer to the script is captured: pass a string literal or
// something else that lives as long as the table.
std::function<void(const fs::path&)> withScript(const char* script,
                                                std::function<void(const fs::path&)> more = {}) {
  return [script, more](const fs::path& dir) {
    writeFile(dir / "s.keys", script);
    if (more) more(dir);
  };
}

// Stands in for a full disk without filling one. On Linux /dev/full can be opened, but a write to
// it fails with "No space left on device"; the link makes the tool's own output file lead there.
// With kQuit the trace is so short that the error shows at the end, with kEndless it shows during
// the run.
std::function<void(const fs::path&)> fullOutput(const char* script, const char* name) {
  return withScript(script, [name](const fs::path& dir) {
    fs::create_directories(dir / "out");
    fs::create_symlink("/dev/full", dir / "out" / name);
  });
}

// Messages show paths below the output directory as ./trace.jsonl or ./frames, not as
// out/trace.jsonl. The two endless inputs run under kMemoryLimit, far above the 64 MB at which
// reading must stop, so a tool that read on would hit the limit and not give the expected message.
// In the C1 row the literal is split after \x9b because a hex escape takes in every hex digit that
// follows: unsplit, the 2 of "2J" would become part of it.
const Problem kProblems[] = {
    {"OutIsAFile",
     withScript(kQuit, [](const fs::path& d) { writeFile(d / "f", ""); }),
     kReplay,
     {"s.keys", "--out", "f", "--seed", "1"},
     "quorvalent-replay: cannot use f as the directory to run in: Not a directory\n"},
    {"OutIsUnderAFile",
     withScript(kQuit, [](const fs::path& d) { writeFile(d / "f", ""); }),
     kReplay,
     {"s.keys", "--out", "f/sub", "--seed", "1"},
     "quorvalent-replay: cannot use f/sub as the directory to run in: Not a directory\n"},
    {"TraceIsADirectory",
     withScript(kQuit, [](const fs::path& d) { fs::create_directories(d / "out/trace.jsonl"); }),
     kReplay,
     {"s.keys", "--out", "out", "--seed", "1"},
     "quorvalent-replay: cannot create ./trace.jsonl: Is a directory\n"},
    {"TraceOnAFullDiskAtTheEnd",
     fullOutput(kQuit, "trace.jsonl"),
     kReplay,
     {"s.keys", "--out", "out", "--seed", "1"},
     "quorvalent-replay: cannot write ./trace.jsonl: No space left on device\n"},
    {"TraceOnAFullDiskDuringTheRun",
     fullOutput(kEndless, "trace.jsonl"),
     kReplay,
     {"s.keys", "--out", "out", "--seed", "1"},
     "quorvalent-replay: cannot write the trace: No space left on device\n"},
    {"ConsoleOnAFullDisk",
     fullOutput(kQuit, "console.txt"),
     kReplay,
     {"s.keys", "--out", "out", "--seed", "1"},
     "quorvalent-replay: cannot write ./console.txt: No space left on device\n"},
    {"FramesIsAFile",
     withScript(kQuit,
                [](const fs::path& d) {
                  // The directory has to exist first, or the plain file that blocks the name
                  // "frames" could not be written into it.
                  fs::create_directories(d / "out");
                  writeFile(d / "out/frames", "");
                }),
     kReplay,
     {"s.keys", "--out", "out", "--seed", "1", "--frames"},
     "quorvalent-replay: cannot create ./frames: Not a directory\n"},
    // Nothing ends a device: the script is bounded, not the memory.
    {"EndlessScript",
     {},
     kReplay,
     {"/dev/zero", "--out", "out"},
     "quorvalent-replay: cannot read /dev/zero: it is larger than 64 MB, which no key script "
     "needs\n",
     kMemoryLimit},
// Under Node the runtime reads no pipe on standard input for the program.
#ifndef __EMSCRIPTEN__
    {"EndlessStandardInput",
     {},
     kReplay,
     {"-", "--out", "out"},
     "quorvalent-replay: cannot read standard input: it is larger than 64 MB, which no key "
     "script needs\n",
     kMemoryLimit + " yes 0 Space |"},
#endif
    // Bytes of a shared script or of a name cannot drive the terminal.
    {"EscapesInAScript",
     withScript("\x1b]0;X\x07\x1b[2J\n"),
     kReplay,
     {"s.keys", "--out", "out"},
     "quorvalent-replay: s.keys: line 1: '\\x1B]0;X\\x07\\x1B[2J' is not a time (milliseconds, "
     "or +milliseconds after the previous line)\n"},
    {"C1ControlInAQuotedString",
     withScript("0 \"\xc2\x9b"
                "2J\"\n"),
     kReplay,
     {"s.keys", "--out", "out"},
     "quorvalent-replay: s.keys: line 1: '\\xC2\\x9B' (U+009B) is not in code page 866\n"},
    {"BytesThatAreNotUtf8",
     withScript("0 \xff\x1b\n"),
     kReplay,
     {"s.keys", "--out", "out"},
     "quorvalent-replay: s.keys: line 1: unknown key name '\\xFF\\x1B'\n"},
    {"EscapesInAScriptsName",
     {},
     kReplay,
     {"\x1b[2J.keys", "--out", "out"},
     "quorvalent-replay: cannot read \\x1B[2J.keys: No such file or directory\n"},
    {"EscapesInADirectorysName",
     withScript(kQuit, [](const fs::path& d) { writeFile(d / "\a", ""); }),
     kReplay,
     {"s.keys", "--out", "\a/x", "--seed", "1"},
     "quorvalent-replay: cannot use \\x07/x as the directory to run in: Not a directory\n"},
    {"RecorderOnAFullDisk",
     {},
     kRecord,
     {"/dev/full"},
     "quorvalent-record: cannot write /dev/full: No space left on device\n"},
    {"RecorderIntoAMissingDirectory",
     {},
     kRecord,
     {"no/such.keys"},
     "quorvalent-record: cannot create no/such.keys: No such file or directory\n"},
    {"EscapesInTheRecordersScriptName",
     [](const fs::path& d) { writeFile(d / "\x1b[2J.keys", "mine"); },
     kRecord,
     {"\x1b[2J.keys"},
     "quorvalent-record: \\x1B[2J.keys exists; --force replaces it\n"},
};

INSTANTIATE_TEST_SUITE_P(Tools, ToolProblem, testing::ValuesIn(kProblems),
                         [](const auto& info) { return std::string(info.param.label); });

// The files the game writes in its directory, by any name that reaches them.
struct Refusal {
  const char* label;
  std::vector<std::string> arguments;
  std::string message;  // after "quorvalent-record: "
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.label;
}

class RecorderRefuses : public testing::TestWithParam<Refusal> {};

// Lays out the log, a picture and a finished script, with several other names leading to them, and
// lets the recorder aim at one. Besides the message, the names in the directory and the contents
// of the three files must be unchanged, since a refusal that came after opening the file for
// writing would already have emptied it.
TEST_P(RecorderRefuses, AFileTheGameWritesOrOneThatExists) {
  const Refusal& r = GetParam();
  if (kRecord.empty()) GTEST_SKIP() << "no recorder in this build";
  ScratchDir scratch(r.label);
  const fs::path dir = scratch.path();
  writeFile(dir / "tennis.dat", "Выиграл Ann\r\n");
  writeFile(dir / "quorvalent-0001.png", "picture");
  writeFile(dir / "taken.keys", "0 Ctrl+Q\n");
  fs::create_directory(dir / "sub");
  fs::create_symlink("tennis.dat", dir / "link.keys");
  // The target does not exist, so a check that follows the link finds nothing there. The recorder
  // has to work out the name the link leads to, through "sub/..", to see that it is a picture's.
  fs::create_symlink("sub/../quorvalent-0002.png", dir / "dangling.keys");
  // A hard link has a name and folder of its own and no path that leads back to tennis.dat; only
  // comparing the files themselves shows that the two are one.
  fs::create_hard_link(dir / "tennis.dat", dir / "sub" / "hard.keys");
  // Taken after the setup, so that the comparison below shows only what the recorder added or
  // removed.
  const std::vector<std::string> before = namesIn(dir);

  std::vector<std::string> arguments = r.arguments;
  for (std::string& a : arguments) {
    if (a.starts_with("DIR/")) a = (dir / a.substr(4)).string();
  }
  const Ran ran = run(dir, kRecord, arguments);
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err, "quorvalent-record: " + r.message + "\n");
  EXPECT_EQ(namesIn(dir), before);
  EXPECT_EQ(readFile(dir / "tennis.dat"), "Выиграл Ann\r\n");
  EXPECT_EQ(readFile(dir / "quorvalent-0001.png"), "picture");
  EXPECT_EQ(readFile(dir / "taken.keys"), "0 Ctrl+Q\n");
}

const std::string kLog =
    " would write over the game's results log tennis.dat, which the game "
    "empties as it starts";
const std::string kPicture =
    " would write over a PrintScreen picture of the game "
    "(quorvalent-NNNN.png)";

// The message repeats the path as typed, not the file it resolves to. --force does not lift the
// refusal for the log; it is offered only for an ordinary file that exists. quorvalent-9999.png is
// refused by its name alone, for no such file is there.
const Refusal kRefusals[] = {
    {"TheLog", {"tennis.dat"}, "tennis.dat" + kLog},
    {"TheLogWithForce", {"--force", "tennis.dat"}, "tennis.dat" + kLog},
    {"TheLogByAnotherPath", {"sub/../tennis.dat"}, "sub/../tennis.dat" + kLog},
    {"TheLogByAHardLink", {"sub/hard.keys"}, "sub/hard.keys" + kLog},
    {"TheLogThroughALink", {"link.keys"}, "link.keys" + kLog},
    {"APicture", {"./quorvalent-0001.png"}, "./quorvalent-0001.png" + kPicture},
    {"APictureNotYetTaken", {"quorvalent-9999.png"}, "quorvalent-9999.png" + kPicture},
    {"APictureThroughALinkToNothingYet", {"dangling.keys"}, "dangling.keys" + kPicture},
    {"AFileThatExists", {"taken.keys"}, "taken.keys exists; --force replaces it"},
};

INSTANTIATE_TEST_SUITE_P(Tools, RecorderRefuses, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

// --force replaces the script only once the recording has begun: a game
// that cannot open its window leaves it as it was, and nothing beside it.
TEST(RecorderOutput, ForceLeavesTheOldScriptWhenTheGameDoesNotStart) {
  if (kRecord.empty()) GTEST_SKIP() << "no recorder in this build";
  ScratchDir scratch("force");
  writeFile(scratch / "taken.keys", "0 Ctrl+Q\n");
  fs::create_directory(scratch / "runs");
  // A relative link is resolved from the folder it lies in, so from runs the target ../taken.keys
  // is the script one level up.
  fs::create_symlink("../taken.keys", scratch / "runs" / "link.keys");
  // The cases share one scratch directory and run in this order, so a later one meets what an
  // earlier one left. That is why the second removes any tennis.dat before it makes a directory of
  // that name.
  const struct {
    const char* label;
    fs::path dir;
    std::string script;
    std::string before;
  } cases[] = {
      {"no display", scratch.path(), "taken.keys", ""},
      {"tennis.dat a directory", scratch.path(), "taken.keys",
       "rm -f tennis.dat && mkdir tennis.dat &&"},
      {"through a link", scratch / "runs", "link.keys", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<std::string> before = namesIn(c.dir);
    const Ran ran = run(c.dir, kRecord, {"--force", c.script}, c.before);
    // Status 1, not the 2 of a refusal: the command line was accepted and the game itself failed
    // to start.
    EXPECT_EQ(ran.status, 1) << ran.err;
    // Searched for rather than compared whole, so other text on standard error, such as the reason
    // for the failure, does not matter.
    EXPECT_NE(ran.err.find("quorvalent-record: " + c.script +
                           " is left as it was: the game did not start\n"),
              std::string::npos)
        << ran.err;
    EXPECT_EQ(readFile(scratch / "taken.keys"), "0 Ctrl+Q\n");
    std::vector<std::string> after = namesIn(c.dir);
    // The log may appear during the run, and the second case makes a directory of that name
    // itself, so it is taken out of both lists before they are compared.
    std::erase(after, "tennis.dat");
    std::vector<std::string> expected = before;
    std::erase(expected, "tennis.dat");
    EXPECT_EQ(after, expected);
    // The two are taken.keys and runs; with tennis.dat there are three. In the case through a link
    // the lists above cover only runs, and this count shows that nothing was left beside the real
    // script either.
    EXPECT_EQ(namesIn(scratch.path()).size(), 2u + (fs::exists(scratch / "tennis.dat") ? 1 : 0));
  }
}

// --frames says how many of an earlier run's frames it removed, and where.
TEST(ReplayOutput, SaysWhichFramesItRemoved) {
  ScratchDir scratch("frames-said");
  writeFile(scratch / "s.keys", kQuit);
  fs::create_directories(scratch / "out" / "frames");
  // This name and at-7.png have the form of the tool's own frames and count as the 2 it removes;
  // holiday.png does not, and must survive with its contents.
  writeFile(scratch / "out" / "frames" / "000001-0.png", "old");
  writeFile(scratch / "out" / "frames" / "at-7.png", "old");
  writeFile(scratch / "out" / "frames" / "holiday.png", "theirs");
  const Ran ran =
      run(scratch.path(), kReplay, {"s.keys", "--out", "out", "--seed", "1", "--frames"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "quorvalent-replay: removed the 2 frames of an earlier run from out/frames\n");
  EXPECT_EQ(readFile(scratch / "out" / "frames" / "holiday.png"), "theirs");
  // Nothing removed, nothing said.
  EXPECT_EQ(run(scratch.path(), kReplay, {"s.keys", "--out", "new", "--seed", "1", "--frames"}).err,
            "");
}

// Frames for as long as nothing ends the game stop at their bound.
TEST(ReplayBounds, TheFramesStopAtMaxFramesMb) {
  ScratchDir scratch("max-frames");
  // The script holds no key that quits, so without the bound the run would go on until run()'s
  // timeout ended it with another status.
  writeFile(scratch / "s.keys", kEndless);
  const Ran ran =
      run(scratch.path(), kReplay,
          {"s.keys", "--out", "out", "--seed", "1", "--frames", "--max-frames-mb", "1"});
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.err,
            "quorvalent-replay: the frames have reached their limit of 1048576 bytes; the run "
            "is stopped\n");
  uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(scratch / "out/frames")) {
    bytes += entry.file_size();
  }
  // The limit of 1 MB is 1 << 20 = 1048576 bytes, and the files on disk may not pass it. The next
  // check asks for more than 1000000, so the run must stop less than 48576 bytes short of the
  // limit, not after the first few frames.
  EXPECT_LE(bytes, 1u << 20);
  EXPECT_GT(bytes, 1000000u) << "the frames go on up to the bound";
}

}  // namespace
}  // namespace quorvalent
