// Parsing key scripts: a long good one, and a pasted file of bad lines.
#include <benchmark/benchmark.h>

#include <string>

#include "tools/replay/script.h"

namespace quorvalent::replay {
namespace {

std::string repeated(const char* lines, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += lines;
  return text;
}

void parseLines(benchmark::State& bench, const std::string& text, int lines, bool good) {
  for (auto _ : bench) {
    const ParsedScript script = parseScript(text, nullptr);
    if (script.ok() != good) bench.SkipWithError("the script parsed otherwise than meant");
    benchmark::DoNotOptimize(script.badLines);
  }
  bench.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines) * bench.iterations(),
                                                 benchmark::Counter::kIsRate);
}

// 100,000 lines of keys, names and quoted strings.
void BM_ParseGoodScript(benchmark::State& bench) {
  parseLines(bench, repeated("+500 Left \"Ann\" Enter\n+500 Ctrl+Q Alt+W # a comment\n", 50'000),
             100'000, true);
}
BENCHMARK(BM_ParseGoodScript)->Unit(benchmark::kMillisecond);

// 100,000 bad lines of five kinds; only the first 20 are described.
void BM_ParseBadLines(benchmark::State& bench) {
  parseLines(bench, repeated("bad line\n0 Bogus\n0 \"open\n0 Ctrl+Ctrl+Q\n+x Enter\n", 20'000),
             100'000, false);
}
BENCHMARK(BM_ParseBadLines)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvalent::replay

BENCHMARK_MAIN();
