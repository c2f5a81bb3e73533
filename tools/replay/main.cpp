// quorvalent-replay: runs the whole game headless from a key script and
// writes what happened. See the README for the script and trace formats.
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

#include "tools/replay/replay.h"
#include "tools/replay/script.h"
#include "tools/replay/trace.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvalent::replay;

// Our own failures: bad arguments, a bad script, an output we cannot write.
constexpr int kToolError = 2;

constexpr const char* kUsage =
    "usage: quorvalent-replay SCRIPT --out DIR [--seed N] [--frames] [--frame-at T]...\n"
    "                         [--until MS] [--max-trace-mb N]\n"
    "  Runs the game headless with the keys of SCRIPT (- for standard input),\n"
    "  in DIR as its current directory, and writes DIR/trace.jsonl,\n"
    "  DIR/console.txt, DIR/errors.txt, DIR/tennis.dat and, with --frames,\n"
    "  DIR/frames/NNNNNN-T.png; with --frame-at T, DIR/frames/at-T.png, the\n"
    "  screen at virtual time T ms. Exits with the game's exit status, or 3\n"
    "  when the script has run out (a game left running stops MS ms after the\n"
    "  last key, one hour unless given), or 2 on a failure of the tool's own\n"
    "  (the trace may grow to N MB, 1024 unless given).\n";

[[noreturn]] void usageError(const std::string& message) {
  std::cerr << "quorvalent-replay: " << message << '\n' << kUsage;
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
};

// A whole decimal number of the option's type, or a usage error.
template <typename Number>
Number numberArgument(const std::string& option, const std::string& value, Number min,
                      const std::string& what) {
  Number n{};
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < min) {
    usageError(option + " needs " + what + ", not '" + value + "'");
  }
  return n;
}

Arguments parseArguments(int argc, char** argv) {
  Arguments args;
  bool haveScript = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--out") {
      if (++i == argc) usageError("--out needs a directory");
      args.outDir = argv[i];
    } else if (arg == "--seed") {
      if (++i == argc) usageError("--seed needs a number");
      const std::string value = argv[i];
      uint64_t seed = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seed);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size()) {
        usageError("--seed needs a number from 0 to 18446744073709551615, not '" + value + "'");
      }
      args.seed = seed;
    } else if (arg == "--frames") {
      args.frames = true;
    } else if (arg == "--frame-at") {
      if (++i == argc) usageError("--frame-at needs a time in milliseconds");
      const std::string value = argv[i];
      int64_t at_ms = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), at_ms);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || at_ms < 0) {
        usageError("--frame-at needs a time of 0 ms or more, not '" + value + "'");
      }
      args.framesAt.push_back(at_ms);
    } else if (arg == "--until") {
      if (++i == argc) usageError("--until needs a time in milliseconds");
      args.until_ms = numberArgument<int64_t>(arg, argv[i], 0, "a time of 0 ms or more");
    } else if (arg == "--max-trace-mb") {
      if (++i == argc) usageError("--max-trace-mb needs a size in MB");
      args.maxTraceMb = numberArgument<uint64_t>(arg, argv[i], 1, "a size from 1 to 1000000 MB");
      if (*args.maxTraceMb > 1'000'000) usageError("--max-trace-mb needs a size up to 1000000 MB");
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

// The whole script; nullopt with the system's reason when it cannot be read
// (a directory, a closed standard input).
std::optional<std::string> readScript(const std::string& path, std::string& error) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  struct stat st {};
  int failure = 0;
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    failure = errno;
  } else if (S_ISDIR(st.st_mode)) {
    failure = EISDIR;
  } else {
    if (S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) failure = errno;
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  if (fd >= 0 && !standardInput) ::close(fd);
  if (failure != 0) {
    error = std::strerror(failure);
    return std::nullopt;
  }
  return text;
}

// As the game seeds itself: from the time of day.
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
    std::cerr << "quorvalent-replay: cannot read " << scriptName << ": " << readError << '\n';
    return kToolError;
  }
  // Checked whole first; the events are made again as the run is set up, so
  // that a long script is never held twice.
  const ParsedScript check = parseScript(*text, nullptr);
  if (!check.ok()) {
    for (const std::string& error : check.errors) {
      std::cerr << "quorvalent-replay: " << scriptName << ": " << error << '\n';
    }
    if (check.badLines > check.errors.size()) {
      std::cerr << "quorvalent-replay: " << scriptName << ": "
                << check.badLines - check.errors.size() << " more bad lines\n";
    }
    return kToolError;
  }

  std::error_code ec;
  fs::create_directories(args.outDir, ec);
  if (ec || ::chdir(args.outDir.c_str()) != 0) {
    std::cerr << "quorvalent-replay: cannot use " << args.outDir << " as the directory to run in\n";
    return kToolError;
  }

  ReplayOptions options;
  options.outDir = ".";
  options.frames = args.frames;
  options.framesAt = args.framesAt;
  if (args.until_ms) options.until_ms = *args.until_ms;
  if (args.maxTraceMb) options.maxTraceBytes = *args.maxTraceMb << 20;
  if (args.seed) {
    options.seed = *args.seed;
  } else {
    options.seed = clockSeed();
    std::cerr << "quorvalent-replay: seed " << options.seed << " (from the clock)\n";
  }

  try {
    const ReplayResult result = runReplay(
        [&text](quorvalent::HeadlessBackend& backend) {
          parseScript(*text, [&backend](const ScriptEvent& event) { schedule(backend, event); });
          text.reset();
        },
        options);
    std::cerr << result.errors;
    return result.exitStatus;
  } catch (const ReplayError& error) {
    std::cerr << "quorvalent-replay: " << error.what() << '\n';
    return kToolError;
  }
}
