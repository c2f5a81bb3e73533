#include "platform/sdl/present_path.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/base/changed_area.h"
#include "platform/base/frame_pixels.h"
#include "platform/base/framebuffer.h"

namespace quorvalent {
namespace {

// A whole picture sent through the window surface costs at most this much of
// our own work, or the GPU path is taken.
constexpr double kSurfaceBudget_ms = 8.0;

double threadCpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

PresentPath choosePresentPath(PresentPath asked, int scale) {
  if (asked != PresentPath::kChoose) return asked;
  // Asked for a renderer by name: give it one.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr) return PresentPath::kTexture;
  // SDL's own switch between its software and GPU framebuffers, read from the
  // environment (the screen sets the hint itself).
  if (const char* value = std::getenv("SDL_FRAMEBUFFER_ACCELERATION")) {
    const bool software = SDL_strcmp(value, "0") == 0 || SDL_strcasecmp(value, "false") == 0 ||
                          SDL_strcasecmp(value, "software") == 0;
    return software ? PresentPath::kWindowSurface : PresentPath::kTexture;
  }
  // At 1x a texture needs every pixel converted just the same, and brings in a
  // GL driver besides.
  if (scale <= 1) return PresentPath::kWindowSurface;
  // Our part of a whole picture at the window's scale, timed on one band of
  // rows: the rest is a copy into shared memory. Timed in this thread's CPU
  // time, the fastest of a few tries, so that a busy machine (time spent
  // waiting for a core) does not pass for a slow one.
  FrameBuffer fb;
  const int bandRows = ChangedArea::kTile;
  std::vector<uint32_t> band(static_cast<std::size_t>(kScreenWidth) * scale * bandRows * scale);
  double band_ms = std::numeric_limits<double>::infinity();
  for (int attempt = 0; attempt < 3; ++attempt) {
    const double start_ms = threadCpu_ms();
    convertScaled(fb, {0, 0, kScreenWidth, bandRows}, argbTable(), scale, band.data(),
                  kScreenWidth * scale * 4);
    band_ms = std::min(band_ms, threadCpu_ms() - start_ms);
  }
  return band_ms * (kScreenHeight / bandRows) <= kSurfaceBudget_ms ? PresentPath::kWindowSurface
                                                                   : PresentPath::kTexture;
}

}  // namespace quorvalent
