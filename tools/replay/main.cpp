// quorvalent-replay: runs the whole game headless from a key script and
// writes what happened. The script and trace formats are in docs/replay.md.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/base/printable.h"
#include "tools/replay/replay.h"
#include "tools/replay/script.h"
#include "tools/replay/trace.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvalent::replay;
using quorvalent::printable;

// Our own failures: bad arguments, a bad script, an output we cannot write.
constexpr int kToolError = 2;

// Far more than any key script: a recorded hour of play is under a megabyte.
// Only a mistake (a device, a pipe that never ends) comes near it.
constexpr std::size_t kMaxScriptBytes = std::size_t{64} << 20;

constexpr const char* kUsage =
    "usage: quorvalent-replay SCRIPT --out DIR [--seed N] [--frames] [--frame-at T]...\n"
    "                         [--until MS] [--max-trace-mb N] [--max-frames-mb N]\n"
    "       quorvalent-replay --help | --version\n"
    "  Runs the game headless with the keys of SCRIPT (- for standard input),\n"
    "  in DIR as its current directory, and writes DIR/trace.jsonl,\n"
    "  DIR/console.txt, DIR/errors.txt, DIR/tennis.dat and, with --frames,\n"
    "  DIR/frames/NNNNNN-T.png (an earlier run's files of those names and of\n"
    "  at-T.png are removed first, and said; DIR/frames may not be a link out\n"
    "  of DIR); with --frame-at T, DIR/frames/at-T.png, the\n"
    "  screen at virtual time T ms. Exits with the game's exit status, or 3\n"
    "  when the script has run out (a game left running stops MS ms after the\n"
    "  last key, one hour unless given), or 2 on a failure of the tool's own\n"
    "  (the trace may grow to N MB and the frames may take N MB, 1024 unless\n"
    "  given; a script may hold 64 MB).\n";

// Everything the tool says goes through here: names and script lines are
// shown with their control bytes escaped.
void say(std::string_view message) {
  std::cerr << "quorvalent-replay: " << printable(message) << '\n';
}

[[noreturn]] void usageError(const std::string& message) {
  say(message + " (see quorvalent-replay --help)");
  std::exit(kToolError);
}

struct Arguments {
  std::string script;
  std::string outDir;
  std::optional<uint64_t> seed;
  bool frames = false;
  std::vector<int64_t> framesAt;
  std::optional<int64_t> until_ms;
  std::optional<uint64_t> maxTraceMb;
  std::optional<uint64_t> maxFramesMb;
};

// A whole decimal number of the option's type from min to max, or a usage
// error.
template <typename Number>
Number numberArgument(const std::string& option, const std::string& value, Number min, Number max,
                      const std::string& what) {
  Number n{};
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < min ||
      n > max) {
    usageError(option + " needs " + what + ", not '" + value + "'");
  }
  return n;
}

constexpr uint64_t kMaxMb = 1'000'000;

Arguments parseArguments(int argc, char** argv) {
  Arguments args;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The option's value, or a usage error saying what it needs.
    const auto value = [&](const char* what) -> std::string {
      if (++i == argc) usageError(arg + " needs " + what);
      return argv[i];
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--version") {
      std::cout << "quorvalent-replay (Quorvalent Tennis) " TENNIS_VERSION "\n";
      std::exit(0);
    } else if (arg == "--out") {
      args.outDir = value("a directory");
      if (args.outDir.empty()) usageError("--out needs a directory, not ''");
    } else if (arg == "--seed") {
      args.seed = numberArgument<uint64_t>(arg, value("a number"), 0, UINT64_MAX,
                                           "a number from 0 to 18446744073709551615");
    } else if (arg == "--frames") {
      args.frames = true;
    } else if (arg == "--frame-at") {
      args.framesAt.push_back(numberArgument<int64_t>(arg, value("a time in milliseconds"), 0,
                                                      INT64_MAX, "a time of 0 ms or more"));
    } else if (arg == "--until") {
      args.until_ms = numberArgument<int64_t>(arg, value("a time in milliseconds"), 0, INT64_MAX,
                                              "a time of 0 ms or more");
    } else if (arg == "--max-trace-mb") {
      args.maxTraceMb = numberArgument<uint64_t>(arg, value("a size in MB"), 1, kMaxMb,
                                                 "a size from 1 to 1000000 MB");
    } else if (arg == "--max-frames-mb") {
      args.maxFramesMb = numberArgument<uint64_t>(arg, value("a size in MB"), 1, kMaxMb,
                                                  "a size from 1 to 1000000 MB");
    } else if (arg.size() > 1 && arg[0] == '-') {
      usageError("unknown option " + arg);
    } else if (haveScript) {
      usageError("only one script, please: '" + arg + "'");
    } else {
      args.script = arg;
      haveScript = true;
    }
  }
  if (!haveScript) usageError("no script given");
  if (args.outDir.empty()) usageError("--out DIR is required");
  return args;
}

// The whole script; nullopt with the reason when it cannot be read (a
// directory, a closed standard input, more than kMaxScriptBytes).
std::optional<std::string> readScript(const std::string& path, std::string& error) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  struct stat st {};
  int failure = 0;
  bool tooLarge = false;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    failure = errno;
  } else if (S_ISDIR(st.st_mode)) {
    failure = EISDIR;
  } else if (S_ISREG(st.st_mode) && static_cast<uintmax_t>(st.st_size) > kMaxScriptBytes) {
    tooLarge = true;
  } else {
    if (S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      // A device or a pipe may never end.
      if (static_cast<std::size_t>(n) > kMaxScriptBytes - text.size()) {
        tooLarge = true;
        break;
      }
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (fd >= 0 && !standardInput) ::close(fd);
  if (tooLarge) {
    error = "it is larger than 64 MB, which no key script needs";
    return std::nullopt;
  }
  if (failure != 0) {
    error = std::strerror(failure);
    return std::nullopt;
  }
  return text;
}

// A seed of its own from the clock, printed so that the run can be repeated.
uint64_t clockSeed() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count());
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments args = parseArguments(argc, argv);

  const std::string scriptName = args.script == "-" ? "standard input" : args.script;
  std::string readError;
  std::optional<std::string> text = readScript(args.script, readError);
  if (!text) {
    say("cannot read " + scriptName + ": " + readError);
    return kToolError;
  }
  // Checked whole first; the events are made again as the run is set up, so
  // that the events of a long script are never held beside its text.
  const ParsedScript check = parseScript(*text, nullptr);
  if (!check.ok()) {
    for (const std::string& error : check.errors) say(scriptName + ": " + error);
    if (check.badLines > check.errors.size()) {
      say(scriptName + ": " + std::to_string(check.badLines - check.errors.size()) +
          " more bad lines");
    }
    return kToolError;
  }

  std::error_code ec;
  fs::create_directories(args.outDir, ec);
  if (!ec && ::chdir(args.outDir.c_str()) != 0) ec.assign(errno, std::generic_category());
  // A file in the way says so in every build (libc++ would say it exists).
  if (ec && fs::exists(args.outDir) && !fs::is_directory(args.outDir)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) {
    say("cannot use " + args.outDir + " as the directory to run in: " + ec.message());
    return kToolError;
  }

  ReplayOptions options;
  options.outDir = ".";
  options.frames = args.frames;
  options.framesAt = args.framesAt;
  if (args.until_ms) options.until_ms = *args.until_ms;
  if (args.maxTraceMb) options.maxTraceBytes = *args.maxTraceMb << 20;
  if (args.maxFramesMb) options.maxFrameBytes = *args.maxFramesMb << 20;
  if (args.seed) {
    options.seed = *args.seed;
  } else {
    options.seed = clockSeed();
    say("seed " + std::to_string(options.seed) + " (from the clock)");
  }

  try {
    const ReplayResult result = runReplay(
        [&text](quorvalent::HeadlessBackend& backend) {
          parseScript(*text, [&backend](const ScriptEvent& event) { schedule(backend, event); });
          text.reset();
        },
        options);
    if (result.oldFramesRemoved > 0) {
      say("removed the " + std::to_string(result.oldFramesRemoved) +
          " frames of an earlier run from " + (fs::path(args.outDir) / "frames").string());
    }
    std::cerr << result.errors;
    return result.exitStatus;
  } catch (const ReplayError& error) {
    say(error.what());
    return kToolError;
  }
}
