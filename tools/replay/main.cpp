// quorvalent-replay: runs the whole game headless from a key script and
// writes what happened. See the README for the script and trace formats.
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    "  Runs the game headless with the keys of SCRIPT (- for standard input),\n"
    "  in DIR as its current directory, and writes DIR/trace.jsonl,\n"
    "  DIR/console.txt, DIR/errors.txt, DIR/tennis.dat and, with --frames,\n"
    "  DIR/frames/NNNNNN-T.png; with --frame-at T, DIR/frames/at-T.png, the\n"
    "  screen at virtual time T ms. Exits with the game's exit status.\n";

struct Arguments {
  std::string script;
  std::string outDir;
  std::optional<uint64_t> seed;
  bool frames = false;
  std::vector<int64_t> framesAt;
};

[[noreturn]] void usageError(const std::string& message) {
  std::cerr << "quorvalent-replay: " << message << '\n' << kUsage;
  std::exit(kToolError);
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

std::optional<std::string> readScript(const std::string& path) {
  std::ostringstream text;
  if (path == "-") {
    text << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    text << in.rdbuf();
  }
  return text.str();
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

  const std::optional<std::string> text = readScript(args.script);
  if (!text) {
    std::cerr << "quorvalent-replay: cannot read " << args.script << '\n';
    return kToolError;
  }
  const ParsedScript script = parseScript(*text);
  if (!script.ok()) {
    for (const std::string& error : script.errors) {
      std::cerr << "quorvalent-replay: " << args.script << ": " << error << '\n';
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
  if (args.seed) {
    options.seed = *args.seed;
  } else {
    options.seed = clockSeed();
    std::cerr << "quorvalent-replay: seed " << options.seed << " (from the clock)\n";
  }

  try {
    const ReplayResult result = runReplay(script.events, options);
    std::cerr << result.errors;
    return result.exitStatus;
  } catch (const ReplayError& error) {
    std::cerr << "quorvalent-replay: " << error.what() << '\n';
    return kToolError;
  }
}
