// What the title screens, the name entry and the menu put on the screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/base/png.h"
#include "tests/program/program_fixture.h"

namespace quorvalent::testing {
namespace {

struct Box {
  int x1, y1, x2, y2;
};

int countColor(const FrameBuffer& fb, Box box, int color) {
  int count = 0;
  for (int y = box.y1; y <= box.y2; ++y) {
    for (int x = box.x1; x <= box.x2; ++x) count += fb.pixel(x, y) == color;
  }
  return count;
}

// Screens seen while the program waits for a key, by the number of the read.
class Screens : public ProgramTest {
 protected:
  Screens() {
    watcher.onKey = [this](uint8_t) {
      shots_.push_back(platform.frameBuffer());
      fills_.push_back({platform.frameBuffer().fillPattern(), platform.frameBuffer().fillColor(),
                        platform.frameBuffer().color()});
      // TENNIS_SCREEN_PNG_DIR=dir keeps each screen as a PNG, to look at.
      if (const char* dir = std::getenv("TENNIS_SCREEN_PNG_DIR")) {
        std::string error;
        writePng(platform.frameBuffer(),
                 std::string(dir) + "/screen-" + std::to_string(shots_.size()) + ".png", error);
      }
    };
    key(' ');         // read 1: on the logo
    key(' ');         // read 2: on the welcome screen
    typeLine("Ann");  // reads 3 .. 6: on the first prompt
    typeLine("Bob");  // reads 7 .. 10: on the second prompt
    key(kCtrlQKey);   // read 11: on the menu
    EXPECT_EQ(run(), 0);
  }
  const FrameBuffer& shot(std::size_t read) const { return shots_.at(read - 1); }

  struct Drawing {
    int pattern, fill_color, color;
  };
  std::vector<FrameBuffer> shots_;
  std::vector<Drawing> fills_;
};

TEST_F(Screens, LogoHasItsArcAndItsMarkAndItsTitle) {
  const FrameBuffer& fb = shot(1);
  EXPECT_EQ(fb.pixel(250, 130), 15);  // the arc starts at the top
  EXPECT_EQ(fb.pixel(150, 200), 15);  // along the left side
  EXPECT_EQ(fb.pixel(250, 270), 15);  // through the bottom
  EXPECT_EQ(fb.pixel(336, 212), 0);   // no right-hand side
  for (int x = 300; x <= 400; ++x) EXPECT_EQ(fb.pixel(x, 130), 15) << x;
  for (int y = 130; y <= 270; ++y) EXPECT_EQ(fb.pixel(350, y), 15) << y;
  EXPECT_GT(countColor(fb, {180, 280, 259, 287}, 15), 40);  // "Quorvalent"
  EXPECT_GT(countColor(fb, {310, 280, 357, 287}, 15), 30);  // "Tennis"
  EXPECT_EQ(countColor(fb, {0, 290, 639, 479}, 15), 0);
}

TEST_F(Screens, WelcomeScreenReplacesTheLogo) {
  const FrameBuffer& fb = shot(2);
  EXPECT_GT(countColor(fb, {300, 240, 363, 247}, 15), 30);  // "Wellcome"
  EXPECT_GT(countColor(fb, {250, 250, 409, 257}, 15), 60);  // "To Quorvalent Tennis"
  EXPECT_EQ(countColor(fb, {0, 0, 639, 239}, 15), 0);       // the logo is gone
}

TEST_F(Screens, NameEntryEchoesEachNameUnderItsPrompt) {
  const FrameBuffer& first = shot(6);  // waiting for the first name's Enter
  EXPECT_GT(countColor(first, {10, 8, 10 + 29 * 8 - 1, 15}, 15), 100);  // the prompt
  EXPECT_GT(countColor(first, {0, 16, 23, 31}, 7), 20);                 // "Ann" in text row 2, grey
  EXPECT_EQ(countColor(first, {0, 37, 639, 479}, 15), 0);
  const FrameBuffer& second = shot(10);
  EXPECT_GT(countColor(second, {10, 37, 10 + 29 * 8 - 1, 44}, 15), 100);
  EXPECT_GT(countColor(second, {0, 48, 23, 63}, 7), 20);  // "Bob" in text row 4
  // The number sign, the prompt's 26th character, is drawn.
  EXPECT_GT(countColor(second, {10 + 25 * 8, 8, 10 + 26 * 8 - 1, 15}, 15), 5);
}

TEST_F(Screens, MenuIsAGreenBoxWithALightBlueOutline) {
  const FrameBuffer& fb = shot(11);
  for (int x = 200; x <= 420; ++x) {
    EXPECT_EQ(fb.pixel(x, 200), 9) << x;
    EXPECT_EQ(fb.pixel(x, 300), 9) << x;
  }
  for (int y = 200; y <= 300; ++y) {
    EXPECT_EQ(fb.pixel(200, y), 9) << y;
    EXPECT_EQ(fb.pixel(420, y), 9) << y;
  }
  EXPECT_EQ(fb.pixel(205, 205), 2);
  EXPECT_EQ(fb.pixel(415, 295), 2);
  EXPECT_EQ(fb.pixel(199, 250), 0);
  EXPECT_GT(countColor(fb, {240, 210, 240 + 17 * 8 - 1, 217}, 4), 80);   // the title, red
  EXPECT_GT(countColor(fb, {210, 230, 210 + 25 * 8 - 1, 237}, 15), 80);  // the three modes
  EXPECT_GT(countColor(fb, {210, 270, 210 + 26 * 8 - 1, 277}, 15), 80);
  EXPECT_GT(countColor(fb, {240, 290, 240 + 18 * 8 - 1, 297}, 1), 60);  // the exit key, blue
  EXPECT_EQ(countColor(fb, {0, 0, 639, 199}, 0), 640 * 200);            // the names are gone
  // The courts rely on what the menu leaves in force.
  EXPECT_EQ(fills_.at(10).pattern, kSolidFill);
  EXPECT_EQ(fills_.at(10).fill_color, 2);
  EXPECT_EQ(fills_.at(10).color, 15);
}

}  // namespace
}  // namespace quorvalent::testing
