// The strip beside the picture: each screen's keys and the settings, and
// what a click on it chooses.
#include "platform/sdl/key_strip.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/framebuffer.h"
#include "platform/sdl/window_layout.h"
#include "program/key_help.h"

namespace quorvalent {
namespace {

KeyHints someHints() {
  KeyHints hints;
  hints[static_cast<int>(ScreenKind::kMenu)] = {{"1", "A", "one player against the wall"}};
  hints[static_cast<int>(ScreenKind::kWallGame)] = {
      {"6 / 4", "right / left", "move right / left, 6 pixels a frame, until stopped"},
      {"Enter", "A or X", "hit: once the ball is level with the racket"}};
  return hints;
}

std::string allText(const KeyStrip& strip) {
  std::string text;
  for (int row = 0; row < KeyStrip::kRows; ++row) {
    text += strip.rowText(row);
    text += '\n';
  }
  return text;
}

// Where a choice's label is, at 1x: its first cell's middle.
std::pair<int, int> cellOf(const KeyStrip& strip, std::string_view label, int from_row) {
  for (int row = from_row; row < KeyStrip::kRows; ++row) {
    const std::size_t at = strip.rowText(row).find(label);
    if (at != std::string_view::npos) return {static_cast<int>(at) * 8 + 4, row * 16 + 8};
  }
  return {-1, -1};
}

// Held after Ctrl+Q, the closing lines go with any key or click: the strip
// says so and neither the menu's keys nor a setting to click are left.
TEST(KeyStrip, ClosingLinesShowOnlyHowToClose) {
  KeyStrip strip;
  strip.setHints(someHints());
  strip.setScreen(ScreenKind::kMenu);
  strip.take();
  EXPECT_NE(cellOf(strip, "off", 0).first, -1);
  strip.showClosing();
  EXPECT_TRUE(strip.changed());
  strip.take();
  const std::string text = allText(strip);
  EXPECT_NE(text.find("Keys: closing lines"), std::string::npos) << text;
  EXPECT_NE(text.find(" any key        close the window, as a click on"), std::string::npos)
      << text;
  EXPECT_NE(text.find(" any button"), std::string::npos) << text;
  EXPECT_EQ(text.find("one player"), std::string::npos) << text;
  EXPECT_EQ(text.find("click to change"), std::string::npos) << text;
  for (int y = 8; y < kScreenHeight; y += 16) {
    for (int x = 4; x < kStripWidth; x += 8) {
      EXPECT_EQ(strip.choiceAt(x, y).kind, StripChoice::Kind::kNone) << x << "," << y;
    }
  }
}

TEST(KeyStrip, ShowsTheScreensKeysTheirPadAndWhatTheyDo) {
  KeyStrip strip;
  strip.setHints(someHints());
  EXPECT_TRUE(strip.hasHints());
  strip.setScreen(ScreenKind::kWallGame);
  const std::vector<uint8_t>& pixels = strip.take();
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kStripWidth) * kScreenHeight);
  const std::string text = allText(strip);
  EXPECT_NE(text.find("Keys: against the wall"), std::string::npos) << text;
  EXPECT_NE(text.find(" 6 / 4          move right / left, 6 pixels a"), std::string::npos) << text;
  EXPECT_NE(text.find(" right / left   frame, until stopped"), std::string::npos) << text;
  EXPECT_NE(text.find(" A or X"), std::string::npos) << text;
  EXPECT_EQ(text.find("one player"), std::string::npos) << text;  // the menu's
  EXPECT_FALSE(strip.changed());
  // Another screen: drawn again, with its own keys.
  strip.setScreen(ScreenKind::kMenu);
  EXPECT_TRUE(strip.changed());
  const std::vector<uint8_t> before = pixels;
  EXPECT_NE(strip.take(), before);
  EXPECT_NE(allText(strip).find("one player against the wall"), std::string::npos);
  // Nothing but palette colours, and text drawn in them.
  int lit = 0;
  for (uint8_t p : strip.take()) {
    EXPECT_LT(p, 16);
    lit += p != kBlack;
  }
  EXPECT_GT(lit, 1000);
}

// The strip has room for a fixed number of rows: every screen's keys, the
// last one included, must fit in it above the settings.
TEST(KeyStrip, EveryScreensKeysFit) {
  KeyStrip strip;
  const KeyHints hints = keyHints();
  strip.setHints(hints);
  for (int screen = 0; screen < kScreenKindCount; ++screen) {
    strip.setScreen(static_cast<ScreenKind>(screen));
    strip.take();
    const auto& lines = hints[static_cast<std::size_t>(screen)];
    ASSERT_FALSE(lines.empty()) << "screen " << screen;
    const std::string last = lines.back().keys.substr(0, 12);
    EXPECT_NE(allText(strip).find(last), std::string::npos)
        << "screen " << screen << " lost \"" << lines.back().keys << "\":\n"
        << allText(strip);
  }
}

TEST(KeyStrip, AClickOnASettingChoosesIt) {
  KeyStrip strip;
  strip.setHints(someHints());
  Settings settings;
  settings.speed = 2;
  strip.setSettings(settings);
  strip.take();
  using Kind = StripChoice::Kind;
  const int settings_row = KeyStrip::kRows - 6;
  struct Case {
    const char* label;
    StripChoice choice;
  };
  const Case cases[] = {
      {"4", {Kind::kSpeed, 4}},
      {"off", {Kind::kSound, 0}},
      {"3x", {Kind::kScale, 3}},
      {"fit", {Kind::kScale, 0}},
      {"hide these keys", {Kind::kHideHints, 0}},
  };
  for (const Case& c : cases) {
    const auto [x, y] = cellOf(strip, c.label, settings_row);
    ASSERT_GE(x, 0) << c.label << "\n" << allText(strip);
    EXPECT_EQ(strip.choiceAt(x, y), c.choice) << c.label;
  }
  EXPECT_EQ(strip.choiceAt(4, 8), StripChoice{});  // the title
  // The setting in force is shown inverted: light grey under black text.
  const auto [x, y] = cellOf(strip, "2 3 4", settings_row + 1);
  ASSERT_GE(x, 0);
  const std::vector<uint8_t>& pixels = strip.take();
  EXPECT_EQ(pixels[static_cast<std::size_t>(y - 7) * kStripWidth + x - 4], kLightGray);
}

}  // namespace
}  // namespace quorvalent
