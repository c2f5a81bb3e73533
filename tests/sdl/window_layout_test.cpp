#include "platform/sdl/window_layout.h"

#include <gtest/gtest.h>

namespace quorvalent {
namespace {

// A scale of 0 stands for a window smaller than 640x480. Both rectangles are in desktop
// coordinates, so the usable area's own offset is part of the window's.
struct PlanCase {
  const char* desktop;
  PixelRect usable;
  int scale;
  PixelRect window;
};

TEST(WindowLayout, TheWindowIsTheLargestWholeScaleThatFitsTheUsableAreaOrSmallerStill) {
  const PlanCase cases[] = {
      {"640x480", {0, 0, 640, 480}, 1, {0, 0, 640, 480}},
      // Below 1x where the area is smaller than the screen: all of it in sight.
      {"600x400", {0, 0, 600, 400}, 0, {33, 0, 533, 400}},
      {"320x240", {0, 0, 320, 240}, 0, {0, 0, 320, 240}},
      {"480x800 upright, with a panel", {0, 40, 480, 760}, 0, {0, 240, 480, 360}},
      {"639x480", {0, 0, 639, 480}, 0, {0, 0, 639, 479}},
      {"nothing known of it", {0, 0, 0, 0}, 1, {0, 0, 640, 480}},
      {"800x600", {0, 0, 800, 600}, 1, {80, 60, 640, 480}},
      {"1280x1024", {0, 0, 1280, 1024}, 2, {0, 32, 1280, 960}},
      {"1920x1080 minus a taskbar", {0, 0, 1920, 1040}, 2, {320, 40, 1280, 960}},
      {"1920x1080 with a top panel", {0, 27, 1920, 1053}, 2, {320, 73, 1280, 960}},
      {"3840x2160", {0, 0, 3840, 2160}, 4, {640, 120, 2560, 1920}},
      {"second display to the right", {1920, 0, 1366, 728}, 1, {1920 + 363, 124, 640, 480}},
  };
  // With a top panel, 1053 rows hold 2 x 480 = 960, and y is 27 + 93 / 2 = 73, rounded down. At
  // 600x400 the height decides: 400 x 4 / 3 = 533 wide, x = 67 / 2 = 33.
  for (const PlanCase& c : cases) {
    const WindowPlan plan = planWindow(c.usable);
    EXPECT_EQ(plan.scale, c.scale) << c.desktop;
    EXPECT_EQ(plan.rect, c.window) << c.desktop;
  }
}

TEST(WindowLayout, TheScreenIsLetterboxedAtAWholeScaleOrShrunkTo4By3) {
  struct Case {
    int w, h;
    PixelRect screen;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},
      {900, 500, {130, 10, 640, 480}},
      {1920, 1080, {320, 60, 1280, 960}},
      {2560, 1440, {320, 0, 1920, 1440}},  // HiDPI drawable of a 1280x720 window
      {1279, 959, {319, 239, 640, 480}},
      {320, 240, {0, 0, 320, 240}},
      {500, 480, {0, 52, 500, 375}},
      {640, 300, {120, 0, 400, 300}},
      {0, 0, {0, 0, 0, 0}},
  };
  // One pixel short of 2x, 1279x959 falls back to 1x. An empty drawable gives an empty rectangle,
  // unlike planWindow, which answers an empty area with a full 1x window.
  for (const Case& c : cases) {
    EXPECT_EQ(letterbox(c.w, c.h), c.screen) << c.w << "x" << c.h;
  }
}

// With the strip of keys the window is wider by it, at the largest scale
// that leaves it room; the strip's own scale goes down first.
TEST(WindowLayout, TheStripWidensTheWindowAtTheLargestScaleWithRoomForIt) {
  struct StripCase {
    const char* desktop;
    PixelRect usable;
    int askedScale;
    int scale;
    PixelRect window;
  };
  const StripCase cases[] = {
      {"1024x768, the tests' display", {0, 0, 1024, 768}, 0, 1, {0, 144, 1024, 480}},
      {"1920x1080 minus a taskbar", {0, 0, 1920, 1040}, 0, 2, {128, 40, 1664, 960}},
      {"2560x1440", {0, 0, 2560, 1440}, 0, 3, {128, 0, 2304, 1440}},
      {"1280x1024: 1x with it rather than 2x without",
       {0, 0, 1280, 1024},
       0,
       1,
       {128, 272, 1024, 480}},
      {"800x600: no room, the picture alone", {0, 0, 800, 600}, 0, 1, {80, 60, 640, 480}},
      {"1x asked on a large desktop", {0, 0, 1920, 1040}, 1, 1, {448, 280, 1024, 480}},
      {"3x asked where it does not fit", {0, 0, 1920, 1040}, 3, 2, {128, 40, 1664, 960}},
  };
  for (const StripCase& c : cases) {
    const WindowPlan plan = planWindow(c.usable, true, c.askedScale);
    EXPECT_EQ(plan.scale, c.scale) << c.desktop;
    EXPECT_EQ(plan.rect, c.window) << c.desktop;
  }
  // Without the strip a scale asked for is taken where it fits, and fit otherwise.
  EXPECT_EQ(planWindow({0, 0, 1920, 1040}, false, 1).rect, (PixelRect{640, 280, 640, 480}));
  EXPECT_EQ(planWindow({0, 0, 1920, 1040}, false, 3).rect, planWindow({0, 0, 1920, 1040}).rect);
}

TEST(WindowLayout, ThePictureAndTheStripShareTheDrawable) {
  struct Case {
    int w, h;
    ScreenLayout layout;
  };
  const Case cases[] = {
      {1024, 480, {{0, 0, 640, 480}, {640, 0, 384, 480}, 1}},
      {1024,
       768,
       {{0, 144, 640, 480}, {640, 144, 384, 480}, 1}},  // fullscreen on the tests' display
      {1664, 960, {{0, 0, 1280, 960}, {1280, 0, 384, 480}, 1}},
      {2048, 960, {{0, 0, 1280, 960}, {1280, 0, 768, 960}, 2}},
      {1100, 500, {{38, 10, 640, 480}, {678, 10, 384, 480}, 1}},
      // No room for both at 1x: the picture alone, as without the strip.
      {640, 480, {{0, 0, 640, 480}, {}, 0}},
      {1023, 480, {{191, 0, 640, 480}, {}, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(layoutScreen(c.w, c.h, true), c.layout) << c.w << "x" << c.h;
    EXPECT_EQ(layoutScreen(c.w, c.h, false).picture, letterbox(c.w, c.h)) << c.w << "x" << c.h;
  }
}

}  // namespace
}  // namespace quorvalent
