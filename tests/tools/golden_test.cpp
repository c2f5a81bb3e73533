// Golden replays: key scripts whose whole trace, results log, console and
// exit status are kept, so that any change in what the game does shows up as
// a diff. TENNIS_UPDATE_GOLDEN=1 rewrites the expected files; a failing case
// leaves FILE.actual for each file that differs in the build tree, so that a
// read-only checkout is tested as well.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>

#include "tests/support/test_files.h"
#include "tools/replay/replay.h"
#include "tools/replay/script.h"

namespace quorvalent::replay {
namespace {

namespace fs = std::filesystem;
using namespace test_support;

struct GoldenCase {
  const char* name;    // the folder under tests/tools/golden
  const char* script;  // relative to the source tree; its "# seed: N" line gives the seed
};

void PrintTo(const GoldenCase& c, std::ostream* os) {
  *os << c.name;
}

const fs::path kSource = TENNIS_SOURCE_DIR;
const fs::path kGolden = kSource / "tests/tools/golden";
const fs::path kActual = TENNIS_GOLDEN_ACTUAL_DIR;

const GoldenCase kGoldenCases[] = {
    {"menu-then-quit", "tools/replay/scripts/menu-then-quit.keys"},
    {"wall-game", "tools/replay/scripts/wall-game.keys"},
    {"two-player", "tools/replay/scripts/two-player.keys"},
    {"training", "tools/replay/scripts/training.keys"},
    {"ctrl-break-in-game", "tests/tools/golden/ctrl-break-in-game.keys"},
    {"names-edited", "tests/tools/golden/names-edited.keys"},
};

// The seed a script is replayed with, from its "# seed: N" line.
std::optional<uint64_t> scriptSeed(const std::string& text) {
  static const std::regex kSeedLine(R"((^|\n)# seed: ([0-9]+)\r?(\n|$))");
  std::smatch match;
  if (!std::regex_search(text, match, kSeedLine)) return std::nullopt;
  return std::stoull(match[2].str());
}

bool updating() {
  const char* flag = std::getenv("TENNIS_UPDATE_GOLDEN");
  return flag != nullptr && std::string(flag) == "1";
}

// Where two texts first differ, as a line number and the two lines.
std::string firstDifference(const std::string& expected, const std::string& actual) {
  std::size_t start = 0;
  int line = 1;
  for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
    if (expected[i] != actual[i]) break;
    if (expected[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  auto lineAt = [&](const std::string& text) {
    if (start >= text.size()) return std::string("(end of file)");
    return text.substr(start, text.find('\n', start) - start);
  };
  return "first difference in line " + std::to_string(line) + "\n  expected: " + lineAt(expected) +
         "\n  actual:   " + lineAt(actual);
}

class Golden : public testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, ReplayMatchesTheKeptOutputs) {
  const GoldenCase& golden = GetParam();
  const std::string text = readFile(kSource / golden.script);
  ASSERT_FALSE(text.empty()) << "no script at " << golden.script;
  const ParsedScript script = parseScript(text);
  ASSERT_TRUE(script.ok()) << script.errors.front();
  const std::optional<uint64_t> seed = scriptSeed(text);
  ASSERT_TRUE(seed) << golden.script << " has no \"# seed: N\" line";

  ScratchDir scratch(std::string("golden-") + golden.name);
  ReplayOptions options;
  options.outDir = scratch.path();
  options.seed = *seed;
  const ReplayResult result = runReplay(script.events, options);
  writeFile(scratch.path() / "status.txt", std::to_string(result.exitStatus) + "\n");

  const fs::path expectedDir = kGolden / golden.name;
  const fs::path actualDir = kActual / golden.name;
  if (updating()) fs::create_directories(expectedDir);
  for (const char* file :
       {"status.txt", "trace.jsonl", "tennis.dat", "console.txt", "errors.txt"}) {
    const std::string actual = readFile(scratch.path() / file);
    const fs::path expectedPath = expectedDir / file;
    const fs::path actualPath = actualDir / (std::string(file) + ".actual");
    std::error_code ec;
    if (updating()) {
      writeFile(expectedPath, actual);
      fs::remove(actualPath, ec);
      continue;
    }
    ASSERT_TRUE(fs::exists(expectedPath))
        << expectedPath << " is missing; run with TENNIS_UPDATE_GOLDEN=1 to make it";
    const std::string expected = readFile(expectedPath);
    if (expected == actual) {
      fs::remove(actualPath, ec);
    } else {
      fs::create_directories(actualDir);
      writeFile(actualPath, actual);
      ADD_FAILURE() << golden.name << "/" << file << " differs; the actual output is in "
                    << actualPath << "\n"
                    << firstDifference(expected, actual);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Replay, Golden, testing::ValuesIn(kGoldenCases), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
});

}  // namespace
}  // namespace quorvalent::replay
