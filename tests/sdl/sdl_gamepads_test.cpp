// Gamepads on the SDL backend, with SDL's virtual joysticks standing in for
// pads: presses reach the game as the table's keys, hot-plugged, and a held
// direction repeats through the backend's own waits.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/facade/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "program/tennis_session.h"
#include "tests/support/queue_sink.h"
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

TEST_F(SdlGamepadsTest, AHeldDirectionWaitsForTheGameAndStopsWhenThePadIsUnplugged) {
  platform_->announceScreen(ScreenKind::kWallGame);
  const int pad = plugIn();
  button(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  // Repeats were due from 250 ms on, in a delay: one goes in as the game looks.
  platform_->delayMs(400);
  // (Another only if the reads themselves took a repeat's 33 ms.)
  const std::string held = readAll();
  EXPECT_GE(held.size(), 2u);
  EXPECT_LE(held.size(), 4u);
  EXPECT_EQ(held.find_first_not_of('4'), std::string::npos) << held;
  unplug(pad);
  platform_->delayMs(300);
  EXPECT_EQ(readAll(), "5");  // the stop, and no more repeats
}

// As a game frame does: one key at most, then the frame's hold.
TEST_F(SdlGamepadsTest, LettingGoStopsTheRacketAtTheNextFrame) {
  platform_->announceScreen(ScreenKind::kWallGame);
  const int pad = plugIn();
  std::string reads;
  const auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      if (platform_->keyWaiting()) reads += static_cast<char>(platform_->readKey());
      platform_->delayMs(125);
    }
  };
  button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  frames(12);
  button(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
  const std::size_t held = reads.size();
  frames(6);
  EXPECT_GE(held, 9u) << reads;  // the press, then a repeat at each frame from 250 ms on
  EXPECT_EQ(reads.substr(0, held), std::string(held, '6'));
  EXPECT_EQ(reads.substr(held), "5");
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
  QueueSink sink;
  backend_->holdScreen(platform_->frameBuffer(), sink);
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

// The bytes the program reads, for a player who waits to see each press
// taken before the next.
class ReadBytes final : public PlatformObserver {
 public:
  void onReadKey(int64_t, uint8_t byte) override {
    const std::lock_guard lock(mutex_);
    bytes_ += static_cast<char>(byte);
  }
  std::string bytes() const {
    const std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  mutable std::mutex mutex_;
  std::string bytes_;
};

// Waits for a condition, with a safety net for a very busy machine.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A pad alone, with no key of a keyboard: past the logo and the welcome
// screen, a name picked on the pad and one left empty with A, the wall game
// from the menu, Start for Escape and Back for Ctrl+Q.
TEST(SdlGamepadsRun, APadAloneGoesFromTheLogoToCtrlQ) {
  test_support::ScratchDir scratch{"sdl-pad-run"};
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (scratch / "audio.raw").c_str(), 1);
  std::unique_ptr<SdlBackend> backend = makeSdlBackend(PresentPath::kWindowSurface);
  TennisSession run(*backend, {.resultsLogPath = (scratch / "tennis.dat").string()});
  ReadBytes read;
  run.platform.setObserver(&read);

  std::string failure;
  SDL_Joystick* pad = nullptr;
  std::atomic<bool> ended{false};
  const auto play = [&] {
    // Plugged in once the game has its window (and SDL its pads); the
    // player's own hold on SDL's joysticks keeps the pad there after the game.
    if (!waitFor([] { return SDL_WasInit(SDL_INIT_GAMECONTROLLER) != 0; }) ||
        SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
      failure = "the game's window never opened";
      return;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "test pad";
    pad = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc));
    const Uint32 nudge = SDL_RegisterEvents(1);
    // Each change goes in once the program has read the pad since: a wait
    // reads it as it begins, and an event of no meaning now and then starts one.
    const auto nudged = [&](auto condition) {
      int tries = 0;
      return waitFor([&] {
        if (tries++ % 10 == 0) {
          SDL_Event event{};
          event.type = nudge;
          SDL_PushEvent(&event);
        }
        return condition() || ended;
      });
    };
    const auto set = [&](SDL_GameControllerButton button, bool down) {
      SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0);
      return nudged([&] { return (SDL_JoystickGetButton(pad, button) != 0) == down; });
    };
    // The game has opened it: from now on it sees every change.
    if (!nudged([&] {
          return SDL_GameControllerFromInstanceID(SDL_JoystickInstanceID(pad)) != nullptr;
        })) {
      failure = "the game never opened the pad";
    }
    const auto press = [&](SDL_GameControllerButton button, const std::string& then_read) {
      if (!failure.empty() || pad == nullptr) return;
      const char* stage = !set(button, true)                                            ? "pressed"
                          : !set(button, false)                                         ? "let go"
                          : !waitFor([&] { return read.bytes().ends_with(then_read); }) ? "read"
                                                                                        : nullptr;
      if (stage != nullptr) {
        failure = "button " + std::to_string(button) + " " + stage + ": the program read \"" +
                  read.bytes() + "\", not ending in \"" + then_read + "\"";
        SDL_Event quit{};  // the window closed: the run ends
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
    };
    press(SDL_CONTROLLER_BUTTON_A, " ");          // the logo
    press(SDL_CONTROLLER_BUTTON_START, "  ");     // the welcome screen
    press(SDL_CONTROLLER_BUTTON_DPAD_UP, "  A");  // the first name's letter
    press(SDL_CONTROLLER_BUTTON_A, "A\r");        // ends it
    press(SDL_CONTROLLER_BUTTON_A, "A\r\r");      // the second name, empty
    press(SDL_CONTROLLER_BUTTON_A, "\r\r1");      // the wall game
    press(SDL_CONTROLLER_BUTTON_START, "\x1B");   // Escape: back to the menu
    // The game ends after the frame it read Escape in: Back gives nothing
    // until the menu is there, so the player presses it again.
    for (int tries = 0; tries < 20 && failure.empty() && !ended; ++tries) {
      if (!set(SDL_CONTROLLER_BUTTON_BACK, true) || !set(SDL_CONTROLLER_BUTTON_BACK, false)) {
        failure = "the pad's Back was not seen";
      }
      waitFor([&] { return ended || read.bytes().ends_with("\x11"); }, std::chrono::seconds(1));
    }
  };
  std::thread player([&] {
    play();
    SDL_TLSCleanup();  // SDL's own per-thread data (its error text) of a thread not its own
  });
  const int status = run.run();
  ended = true;
  player.join();
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  SDL_JoystickClose(pad);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(read.bytes().ends_with("\x1B\x11")) << read.bytes();
  EXPECT_EQ(run.program.state.name1.view(), "A");
  EXPECT_EQ(run.program.state.name2.view(), "");
}

}  // namespace
}  // namespace quorvalent
