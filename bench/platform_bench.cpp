// What the SDL backend costs: converting and presenting one frame, how late
// the game's delays return and how often they wake, and the CPU the program uses while it waits.
// Runs in a real window when there is a display, else under SDL's offscreen driver.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/frame_pixels.h"
#include "platform/base/framebuffer.h"
#include "platform/facade/platform.h"
#include "platform/sdl/sdl_backend.h"

namespace quorvalent {
namespace {

using Clock = std::chrono::steady_clock;

SdlBackend* g_backend = nullptr;
Platform* g_platform = nullptr;

class NullSink final : public InputSink {
 public:
  void keyPressed(PcKey) override {}
  void breakPressed() override {}
};

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * double(values.size() - 1) + 0.5)];
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Types a key from another thread after delay_ms, as a player would.
std::thread typeLater(int delay_ms) {
  return std::thread([delay_ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, "k", sizeof event.text.text);
    SDL_PushEvent(&event);
  });
}

// The part of presenting that is ours: palette indices to texture pixels.
void BM_ConvertFrame(benchmark::State& state) {
  FrameBuffer fb;
  std::vector<uint32_t> pixels(kScreenWidth * kScreenHeight);
  for (auto _ : state) {
    convertFrame(fb, pixels.data(), kScreenWidth * 4);
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMicrosecond);

// A poll with nothing changed, as in the menu's loop: no upload, no redraw.
void BM_PollUnchanged(benchmark::State& state) {
  FrameBuffer fb;
  NullSink sink;
  g_backend->poll(fb, sink);
  for (auto _ : state) g_backend->poll(fb, sink);
}
BENCHMARK(BM_PollUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

// This thread's context switches so far, voluntary and involuntary: each
// is a wake-up (or a preemption) of the thread that waits.
long threadSwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

// How late delayMs(ms) returns (never early: min_late_ms >= 0), and how
// often its thread woke meanwhile: a delay with a sleeping or busy tail
// after its wait would wake more than about once and use CPU.
void BM_DelayLateness(benchmark::State& state) {
  const int ms = static_cast<int>(state.range(0));
  // The sound device, opened at the start, closes once quiet: not in a delay measured.
  for (int i = 0; i < 100 && g_backend->audioDeviceOpen(); ++i) g_platform->delayMs(20);
  std::vector<double> late_ms;
  long switches = 0;
  const double cpu_before = cpuSeconds();
  for (auto _ : state) {
    const long switches_before = threadSwitches();
    const Clock::time_point start = Clock::now();
    g_platform->delayMs(ms);
    late_ms.push_back(millisecondsSince(start) - ms);
    switches += threadSwitches() - switches_before;
  }
  const double delays = double(late_ms.size());
  state.counters["median_late_ms"] = percentile(late_ms, 0.5);
  state.counters["min_late_ms"] = percentile(late_ms, 0);
  state.counters["max_late_ms"] = percentile(late_ms, 1);
  state.counters["wakeups_per_delay"] = double(switches) / delays;
  state.counters["cpu_ms_per_delay"] = (cpuSeconds() - cpu_before) * 1000 / delays;
}
// The game's delays at speeds 1 and 4: the beeps, the frames and the point tone.
BENCHMARK(BM_DelayLateness)
    ->Arg(25)
    ->Arg(100)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// The share of one core the whole process (audio thread included) uses
// while it waits.
template <typename Wait>
void measureCpu(benchmark::State& state, Wait wait) {
  double cpu_s = 0;
  double wall_ms = 0;
  for (auto _ : state) {
    const double cpu_before = cpuSeconds();
    const Clock::time_point start = Clock::now();
    wait();
    wall_ms += millisecondsSince(start);
    cpu_s += cpuSeconds() - cpu_before;
  }
  state.counters["cpu_percent"] = 100 * cpu_s * 1000 / wall_ms;
}

void BM_CpuInDelay(benchmark::State& state) {
  measureCpu(state, [] { g_platform->delayMs(1000); });
}
BENCHMARK(BM_CpuInDelay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CpuInReadKey(benchmark::State& state) {
  measureCpu(state, [] {
    std::thread typist = typeLater(1000);
    g_platform->readKey();
    typist.join();
  });
}
BENCHMARK(BM_CpuInReadKey)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_CpuInPollLoop(benchmark::State& state) {
  measureCpu(state, [] {
    std::thread typist = typeLater(1000);
    while (!g_platform->keyWaiting()) {
    }
    g_platform->readKey();
    typist.join();
  });
}
BENCHMARK(BM_CpuInPollLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same with a pad plugged in (SDL's virtual one): SDL, left to itself,
// would wake every millisecond while a joystick is open.
void BM_CpuInPollLoopWithPad(benchmark::State& state) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  g_platform->delayMs(1);  // the backend opens it
  measureCpu(state, [] {
    std::thread typist = typeLater(1000);
    while (!g_platform->keyWaiting()) {
    }
    g_platform->readKey();
    typist.join();
  });
  state.counters["pads"] = SDL_NumJoysticks();
  SDL_JoystickDetachVirtual(index);
}
BENCHMARK(BM_CpuInPollLoopWithPad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The newest window: the one the benchmark's own backend just opened.
SDL_Window* newestWindow() {
  SDL_Window* newest = nullptr;
  for (Uint32 id = 1; id < 1000; ++id) {
    if (SDL_Window* w = SDL_GetWindowFromID(id)) newest = w;
  }
  return newest;
}

// Last: each of these opens a backend of its own, and SDL_Quit at its end
// leaves the shared one without SDL.
//
// Presenting on one path (arg 0: 0 the window surface, 1 the texture) at a
// scale (arg 1), a picture of the kind arg 2 says: 0 a game frame (the ball
// and a racket moved), 1 the whole screen changed.
void BM_Present(benchmark::State& state) {
  const auto path = state.range(0) == 0 ? PresentPath::kWindowSurface : PresentPath::kTexture;
  const int scale = static_cast<int>(state.range(1));
  const bool whole = state.range(2) == 1;
  const auto made = makeSdlBackend(path);
  SdlBackend& backend = *made;
  std::string error;
  if (!backend.openScreen(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  SDL_SetWindowSize(newestWindow(), kScreenWidth * scale, kScreenHeight * scale);
  FrameBuffer fb;
  NullSink sink;
  fb.setFillStyle(kSolidFill, 2);
  fb.bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
  backend.poll(fb, sink);
  std::vector<double> frame_ms;
  int i = 0;
  for (auto _ : state) {
    ++i;
    if (whole) {
      fb.setFillStyle(kSolidFill, 1 + i % 2);
      fb.bar(0, 0, kScreenWidth - 1, kScreenHeight - 1);
    } else {
      const int x = 20 + (i * 6) % 580;
      const int y = 100 + (i * 4) % 200;
      fb.setFillStyle(kSolidFill, 2);
      fb.bar(x - 12, y - 8, x + 4, y + 8);  // the ball's last place
      fb.bar(x - 6, 440, x + 60, 450);      // the racket's
      fb.setFillStyle(kSolidFill, 15);
      fb.setColor(15);
      fb.fillEllipse(x, y, 4, 4);
      fb.bar(x, 440, x + 50, 450);
    }
    const Clock::time_point start = Clock::now();
    backend.poll(fb, sink);
    frame_ms.push_back(millisecondsSince(start));
  }
  state.counters["median_ms"] = percentile(frame_ms, 0.5);
  state.counters["p99_ms"] = percentile(frame_ms, 0.99);
  const WindowSnapshot shot = backend.snapshot();
  state.SetLabel(backend.driverNames() + ", drawable " + std::to_string(shot.width) + "x" +
                 std::to_string(shot.height));
}
BENCHMARK(BM_Present)
    ->ArgNames({"texture", "scale", "whole"})
    ->ArgsProduct({{0, 1}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

}  // namespace
}  // namespace quorvalent

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
  }
  benchmark::Initialize(&argc, argv);
  const auto made = quorvalent::makeSdlBackend();
  quorvalent::SdlBackend& backend = *made;
  std::string error;
  if (!backend.openScreen(error)) {
    std::fprintf(stderr, "platform_bench: %s\n", error.c_str());
    return 1;
  }
  quorvalent::Platform platform(backend);
  platform.InitGraph();
  quorvalent::g_backend = &backend;
  quorvalent::g_platform = &platform;
  benchmark::AddCustomContext("video", backend.driverNames());
  benchmark::AddCustomContext("audio", backend.audioOpen() ? "open" : "none (silent)");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
