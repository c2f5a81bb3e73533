// The pads' watcher over a device folder of the test's own: nodes that
// appear, a folder that comes only later, and no folder to be had at all.
#include "platform/sdl/pad_watcher.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/support/test_files.h"

namespace quorvalent {
namespace {

namespace fs = std::filesystem;

class PadWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    eventType_ = SDL_RegisterEvents(1);
  }
  void TearDown() override {
    watcher_.reset();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
  }

  void start(const fs::path& folder) {
    watcher_ = std::make_unique<PadWatcher>(folder.string());
    watcher_->postTo(eventType_);
  }

  // The code of the watcher's next event; 0 when none came within a time no
  // working watcher takes (a safety net, not a measure).
  Sint32 nextEvent() {
    SDL_Event event;
    while (SDL_WaitEventTimeout(&event, 20000) != 0) {
      if (event.type == eventType_) return event.user.code;
    }
    return 0;
  }

  // Whatever the watcher has said so far, so that the next event is news.
  void forgetEvents() {
    SDL_PumpEvents();
    SDL_FlushEvent(eventType_);
  }

  static void makeNode(const fs::path& path) { std::ofstream(path) << ""; }

  test_support::ScratchDir dev_{"pad-watcher"};
  Uint32 eventType_ = 0;
  std::unique_ptr<PadWatcher> watcher_;
};

TEST_F(PadWatcherTest, ANodeMadeInTheFolderIsAPadPlugged) {
  fs::create_directory(dev_ / "input");
  start(dev_ / "input");
  ASSERT_TRUE(watcher_->works());
  makeNode(dev_ / "input" / "event7");
  EXPECT_EQ(nextEvent(), PadWatcher::kPlugged);
}

// No folder when the game starts (a machine with no input devices yet):
// the folder is picked up when it comes, and the pads plugged in after it.
TEST_F(PadWatcherTest, AFolderMadeLaterIsWatchedFromThen) {
  start(dev_ / "input");
  ASSERT_TRUE(watcher_->works());
  fs::create_directory(dev_ / "input");
  EXPECT_EQ(nextEvent(), PadWatcher::kPlugged) << "the folder's coming";
  forgetEvents();
  makeNode(dev_ / "input" / "event0");
  EXPECT_EQ(nextEvent(), PadWatcher::kPlugged) << "a node in the new folder";
}

// Nothing to watch, not even where the folder would appear: the caller is
// told to read the pads on its own timer.
TEST_F(PadWatcherTest, NoFolderAndNoParentIsAWatcherThatDoesNotWork) {
  start(dev_ / "missing" / "input");
  EXPECT_FALSE(watcher_->works());
}

}  // namespace
}  // namespace quorvalent
