// Presenting only what changed shows exactly what presenting everything
// shows: a whole game replayed frame by frame into the window on each path,
// at each scale and letterboxed, the window's pixels read back each time.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game/tennis.h"
#include "platform/base/framebuffer.h"
#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_layout.h"
#include "tests/support/menu_state.h"

namespace quorvalent {
namespace {

class NullSink final : public InputSink {
 public:
  void keyPressed(PcKey) override {}
  void breakPressed() override {}
};

struct PresentCase {
  const char* name;
  PresentPath path;
  int width;  // the window's size; 0: fullscreen on the 1024x768 desktop
  int height;
  int checkEvery;  // frames presented between two read-backs
};

void PrintTo(const PresentCase& c, std::ostream* os) {
  *os << c.name;
}

// The window as a full present draws it: the screen at the layout's scale,
// black around it.
::testing::AssertionResult showsExactly(const WindowSnapshot& shot, const FrameBuffer& fb) {
  const PixelRect r = letterbox(shot.width, shot.height);
  const int scale = r.w / kScreenWidth;
  if (scale < 1 || r.w != scale * kScreenWidth || shot.argb.empty()) {
    return ::testing::AssertionFailure()
           << "no whole-scale picture in " << shot.width << "x" << shot.height;
  }
  static const PixelTable kArgb = packPalette(16, 8, 0);
  // Each screen row as the window's rows show it, compared a row at a time.
  std::vector<uint32_t> want(static_cast<std::size_t>(shot.width), 0xFF000000u);
  const std::vector<uint32_t> black(want);
  for (int y = 0; y < shot.height; ++y) {
    const bool inside = y >= r.y && y < r.y + r.h;
    if (inside && (y - r.y) % scale == 0) {
      const uint8_t* source = fb.data() + (y - r.y) / scale * kScreenWidth;
      uint32_t* out = want.data() + r.x;
      for (int x = 0; x < kScreenWidth; ++x) {
        for (int k = 0; k < scale; ++k) *out++ = kArgb.data()[source[x] & 15];
      }
    }
    const uint32_t* expected = inside ? want.data() : black.data();
    const uint32_t* got = shot.argb.data() + static_cast<std::size_t>(y) * shot.width;
    if (std::memcmp(got, expected, want.size() * sizeof(uint32_t)) == 0) continue;
    int x = 0;
    while (got[x] == expected[x]) ++x;
    return ::testing::AssertionFailure()
           << "pixel " << x << ", " << y << " is " << std::hex << got[x] << ", not " << expected[x];
  }
  return ::testing::AssertionSuccess();
}

// Hands every frame of a game to the SDL backend as the game draws it.
struct FramesToWindow final : PlatformObserver {
  SdlBackend* sdl = nullptr;
  const Platform* headless = nullptr;
  int checkEvery = 1;
  int frames = 0;
  int checked = 0;
  bool failed = false;  // the first wrong frame is reported, not every one after it
  NullSink sink;

  void onDelay(int64_t, int) override {
    sdl->poll(headless->frameBuffer(), sink);
    if (failed || ++frames % checkEvery != 0) return;
    ++checked;
    const ::testing::AssertionResult shown = showsExactly(sdl->snapshot(), headless->frameBuffer());
    failed = !shown;
    EXPECT_TRUE(shown) << "frame " << frames;
  }
};

class PresentTest : public ::testing::TestWithParam<PresentCase> {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_P(PresentTest, WhatChangedShowsTheSamePixelsAsAWholePresent) {
  const PresentCase& c = GetParam();
  const auto made = makeSdlBackend(c.path);
  SdlBackend& sdl = *made;
  std::string error;
  ASSERT_TRUE(sdl.openScreen(error)) << error;
  SDL_Window* window = SDL_GetWindowFromID(SDL_GetWindowID(SDL_GetKeyboardFocus()));
  if (window == nullptr) window = SDL_GetWindowFromID(1);
  ASSERT_NE(window, nullptr);
  if (c.width == 0) {
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowSize(window, c.width, c.height);
  }

  // Training without a key: every ball is missed, the whole game drawn.
  HeadlessBackend headless(1);
  Platform platform(headless);
  FramesToWindow toWindow;
  toWindow.sdl = &sdl;
  toWindow.headless = &platform;
  toWindow.checkEvery = c.checkEvery;
  platform.setObserver(&toWindow);
  Tennis tennis(platform);
  platform.InitGraph();
  GameState& s = tennis.state;
  test_support::startFirstGame(tennis, '3');
  tennis.TrainingGame();
  if (HasFatalFailure()) return;

  EXPECT_EQ(s.score1, 15);
  EXPECT_GT(toWindow.checked, 50);
  // Most frames sent only what moved.
  const PresentCounts counts = sdl.presentCounts();
  EXPECT_GE(counts.uploads, 1000u);
  const WindowSnapshot shot = sdl.snapshot();
  EXPECT_EQ(shot.width, c.width == 0 ? 1024 : c.width);
}

const PresentCase kPresentCases[] = {
    {"SurfaceAt1x", PresentPath::kWindowSurface, 640, 480, 4},
    {"SurfaceAt2x", PresentPath::kWindowSurface, 1280, 960, 10},
    {"SurfaceAt3x", PresentPath::kWindowSurface, 1920, 1440, 20},
    {"SurfaceLetterboxedAt2x", PresentPath::kWindowSurface, 1400, 1000, 10},
    {"SurfaceFullscreen", PresentPath::kWindowSurface, 0, 0, 8},
    {"TextureAt1x", PresentPath::kTexture, 640, 480, 4},
    {"TextureAt2x", PresentPath::kTexture, 1280, 960, 10},
    {"TextureFullscreen", PresentPath::kTexture, 0, 0, 8},
};

INSTANTIATE_TEST_SUITE_P(Sdl, PresentTest, ::testing::ValuesIn(kPresentCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvalent
