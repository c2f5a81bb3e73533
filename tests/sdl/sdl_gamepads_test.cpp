// Gamepads on the SDL backend, with SDL's virtual joysticks standing in for
// pads: presses reach the game as the table's keys, hot-plugged, and a held
// direction repeats through the backend's own waits.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/facade/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

class SdlGamepadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (scratch_ / "audio.raw").c_str(), 1);
    backend_ = makeSdlBackend(PresentPath::kWindowSurface);
    platform_ = std::make_unique<Platform>(*backend_);
    platform_->InitGraph();
    ASSERT_TRUE(platform_->graphicsOpen());
  }

  void TearDown() override {
    for (SDL_Joystick* pad : pads_) {
      if (pad != nullptr) SDL_JoystickClose(pad);
    }
    platform_.reset();
    backend_.reset();
  }

  // A pad plugged in; the backend sees it at its next look.
  int plugIn() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    pads_.push_back(SDL_JoystickOpen(index));
    EXPECT_NE(pads_.back(), nullptr) << SDL_GetError();
    platform_->delayMs(1);  // the backend opens it during its next wait
    return static_cast<int>(pads_.size()) - 1;
  }
  void unplug(int pad) {
    const SDL_JoystickID id = SDL_JoystickInstanceID(pads_[pad]);
    SDL_JoystickClose(pads_[pad]);
    pads_[pad] = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == id) {
        ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
      }
    }
  }
  void button(int pad, SDL_GameControllerButton which, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pads_[pad], which, down ? 1 : 0), 0) << SDL_GetError();
  }
  void stick(int pad, Sint16 x) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pads_[pad], SDL_CONTROLLER_AXIS_LEFTX, x), 0);
  }

  // Every byte the program can read after a moment's wait, in which the
  // backend reads the pads.
  std::string readAll() {
    platform_->delayMs(1);
    std::string bytes;
    while (platform_->keyWaiting()) bytes += static_cast<char>(platform_->readKey());
    return bytes;
  }

  test_support::ScratchDir scratch_{"sdl-pads"};
  std::unique_ptr<SdlBackend> backend_;
  std::unique_ptr<Platform> platform_;
  std::vector<SDL_Joystick*> pads_;
};

TEST_F(SdlGamepadsTest, TwoPadsAreTheTwoPlayersAndPressAtOnce) {
  platform_->announceScreen(ScreenKind::kTwoPlayerGame);
  const int first = plugIn();
  const int second = plugIn();
  EXPECT_EQ(readAll(), "");
  // SDL reads the pads in an order of its own: each pad's keys keep theirs.
  const auto sorted = [](std::string keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  button(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  button(second, SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(sorted(readAll()), sorted("6\t"));
  stick(second, -30000);
  EXPECT_EQ(readAll(), "s");
  button(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  stick(second, 3000);  // inside the dead zone: let go
  EXPECT_EQ(sorted(readAll()), sorted("5q"));
}

TEST_F(SdlGamepadsTest, TheMenuTakesTheButtonsAsItsChoices) {
  platform_->announceScreen(ScreenKind::kMenu);
  const int pad = plugIn();
  button(pad, SDL_CONTROLLER_BUTTON_X, true);
  EXPECT_EQ(readAll(), "3");
}

TEST_F(SdlGamepadsTest, AHeldDirectionRepeatsThroughADelayAndStopsWhenThePadIsUnplugged) {
  platform_->announceScreen(ScreenKind::kWallGame);
  const int pad = plugIn();
  button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  platform_->delayMs(400);  // the first repeat is due after 250 ms, then every 33
  const std::string held = readAll();
  EXPECT_GE(held.size(), 2u);
  EXPECT_LE(held.size(), 10u);
  EXPECT_EQ(held.find_first_not_of('4'), std::string::npos) << held;
  unplug(pad);
  platform_->delayMs(300);
  EXPECT_EQ(readAll(), "5");  // the stop, and no more repeats
}

TEST_F(SdlGamepadsTest, AButtonEndsTheClosingScreen) {
  const int pad = plugIn();
  // Should the button not end it, a window close comes after a while, and
  // the test says which of them did.
  static std::atomic<bool> closed{false};
  const SDL_TimerID watchdog = SDL_AddTimer(
      10000,
      [](Uint32, void*) -> Uint32 {
        closed = true;
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        return 0;
      },
      nullptr);
  ASSERT_NE(watchdog, 0) << SDL_GetError();
  button(pad, SDL_CONTROLLER_BUTTON_B, true);
  backend_->holdScreen(platform_->frameBuffer());
  SDL_RemoveTimer(watchdog);
  EXPECT_FALSE(closed) << "the closing screen stayed until the window was closed";
}

TEST_F(SdlGamepadsTest, APadPluggedInDuringAGameIsTheNextPlayer) {
  platform_->announceScreen(ScreenKind::kTwoPlayerGame);
  const int first = plugIn();
  button(first, SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(readAll(), "\r");
  const int second = plugIn();
  button(second, SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(readAll(), "\t");
  button(second, SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(readAll(), "\x1B");
}

}  // namespace
}  // namespace quorvalent
