// A whole 15-point game on the headless backend, as fast as it computes.
#include <benchmark/benchmark.h>

#include "game/tennis.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "tests/support/menu_state.h"

namespace quorvalent {
namespace {

// Counts the frames by their half-second holds.
struct FrameCounter final : PlatformObserver {
  void onDelay(int64_t, int ms) override { frames += ms == kFrameHold_ms ? 1 : 0; }
  int64_t frames = 0;
};

// Training without a key: every ball is missed, 15 balls of 69 frames each,
// 1035 frames drawn in all.
void BM_TrainingGameWithoutAKey(benchmark::State& bench) {
  FrameCounter counter;
  for (auto _ : bench) {
    HeadlessBackend backend(1);
    Platform platform(backend);
    platform.setObserver(&counter);
    Tennis tennis(platform);
    platform.InitGraph();
    GameState& s = tennis.state;
    test_support::startFirstGame(tennis, '3');
    tennis.TrainingGame();
    if (s.score1 != 15) bench.SkipWithError("the game did not end at 15");
    benchmark::DoNotOptimize(platform.frameBuffer().data());
  }
  bench.counters["frames"] =
      benchmark::Counter(static_cast<double>(counter.frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrainingGameWithoutAKey)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvalent

BENCHMARK_MAIN();
