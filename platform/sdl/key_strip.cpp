/*
 * Lays out the key hints and settings as a grid of character cells, then paints that grid into
 * palette pixels. The setters only record state and mark it changed; take() does the work, calling
 * compose() to fill the cells and then drawing each one from the font. compose() also records
 * where every clickable label lies, and choiceAt() looks clicks up in that list, so it answers for
 * the layout of the last take(), not for settings made since.
 */
#include "platform/sdl/key_strip.h"

#include <algorithm>
#include <string>

#include "platform/base/cp866.h"
#include "platform/base/framebuffer.h"
#include "platform/fonts/font_data.h"
#include "platform/sdl/window_layout.h"

namespace quorvalent {
namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;
static_assert(KeyStrip::kColumns * kCellWidth == kStripWidth);
static_assert(KeyStrip::kRows * kCellHeight == kScreenHeight);

// The keys' column, then what they do.
constexpr int kKeysColumn = 1;
constexpr int kKeysWidth = 14;
constexpr int kWhatColumn = kKeysColumn + kKeysWidth + 1;
// 48 - 16 - 1 = 31 cells, which leaves the last column blank.
constexpr int kWhatWidth = KeyStrip::kColumns - kWhatColumn - 1;
// The settings take the last rows.
constexpr int kSettingsRow = KeyStrip::kRows - 6;

constexpr const char* kScreenNames[kScreenKindCount] = {
    "logo, welcome screen", "name entry", "menu", "against the wall", "two players", "training",
};

// Words to lines of at most width characters (a longer word is cut).
std::vector<std::string> wrap(const std::string& cp866, int width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t start = 0;
  while (start < cp866.size()) {
    std::size_t end = cp866.find(' ', start);
    if (end == std::string::npos) end = cp866.size();
    std::string word = cp866.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    // The 1 is the joining space: at width 14, "Page Up" and "Insert" make 7 + 1 + 6 = 14 and
    // share a line.
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    // The line is empty here, as a word this long has just pushed it out. At width 14 a word of 30
    // gives two full lines and leaves 2 characters to start the next.
    while (static_cast<int>(word.size()) > width) {
      lines.push_back(word.substr(0, static_cast<std::size_t>(width)));
      word.erase(0, static_cast<std::size_t>(width));
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

void KeyStrip::setHints(KeyHints hints) {
  hints_ = std::move(hints);
  hasHints_ = false;
  for (const auto& screen : hints_) hasHints_ = hasHints_ || !screen.empty();
  // Set without comparing, unlike the other setters, so each call costs a redraw.
  changed_ = true;
}

void KeyStrip::setScreen(ScreenKind kind) {
  if (kind == screen_) return;
  screen_ = kind;
  changed_ = true;
}

// Nothing in the class sets closing_ back: once shown, the closing lines stay.
void KeyStrip::showClosing() {
  if (closing_) return;
  closing_ = true;
  changed_ = true;
}

void KeyStrip::setSettings(const Settings& settings) {
  if (settings == settings_) return;
  settings_ = settings;
  changed_ = true;
}

// A view into the cells as last composed: the next redraw changes what it shows. A row outside the
// strip gives an empty view.
std::string_view KeyStrip::rowText(int row) const {
  if (row < 0 || row >= kRows) return {};
  return {text_.data() + row * kColumns, static_cast<std::size_t>(kColumns)};
}

// One byte fills one cell, so the text must already be CP866. What runs past the right edge is
// dropped rather than spilling into the next row; column must not be negative.
void KeyStrip::put(int row, int column, std::string_view cp866, uint8_t colour, bool inverted) {
  if (row < 0 || row >= kRows) return;
  for (std::size_t i = 0; i < cp866.size() && column + static_cast<int>(i) < kColumns; ++i) {
    const int cell = row * kColumns + column + static_cast<int>(i);
    text_[cell] = cp866[i];
    colours_[cell] = colour;
    inverted_[cell] = inverted ? 1 : 0;
  }
}

void KeyStrip::choice(int row, int& column, std::string_view label, StripChoice what, bool chosen) {
  put(row, column, label, chosen ? kBlack : kWhite, chosen);
  // The target covers the label alone, so the gap after it is not clickable. In the scale row "1x"
  // takes columns 16 and 17, and "2x" starts at 19.
  targets_.push_back({row, column, static_cast<int>(label.size()), what});
  column += static_cast<int>(label.size()) + 1;
}

void KeyStrip::compose() {
  std::fill(text_.begin(), text_.end(), ' ');
  std::fill(colours_.begin(), colours_.end(), kLightGray);
  std::fill(inverted_.begin(), inverted_.end(), 0);
  targets_.clear();
  static const std::vector<KeyHint> kClosing = {
      {"any key", "any button", "close the window, as a click on it does"}};
  put(0, kKeysColumn,
      std::string("Keys: ") +
          (closing_ ? "closing lines" : kScreenNames[static_cast<int>(screen_)]),
      kYellow);
  // Ends at the text's right edge, in columns 44 to 46. Its colour is the key to the list below:
  // pad buttons are light cyan, keyboard keys white.
  put(0, kWhatColumn + kWhatWidth - 3, "pad", kLightCyan);
  int row = 1;
  for (const KeyHint& hint : closing_ ? kClosing : hints_[static_cast<int>(screen_)]) {
    std::vector<std::string> keys = wrap(cp866FromUtf8(hint.keys), kKeysWidth);
    const std::vector<std::string> pad = wrap(cp866FromUtf8(hint.pad), kKeysWidth);
    const std::vector<std::string> what = wrap(cp866FromUtf8(hint.what), kWhatWidth);
    // Keys and pad buttons are stacked in one column, so their lines add up, while the description
    // runs beside them: 1 + 1 against 3 takes 3 rows.
    const int lines = static_cast<int>(std::max(keys.size() + pad.size(), what.size()));
    if (row + lines > kSettingsRow) break;  // what does not fit is left out whole
    int at = row;
    for (const std::string& line : keys) put(at++, kKeysColumn, line, kWhite);
    for (const std::string& line : pad) put(at++, kKeysColumn, line, kLightCyan);
    at = row;
    for (const std::string& line : what) put(at++, kWhatColumn, line, kLightGray);
    row += lines;
  }

  // The targets were cleared above, so with the closing lines up choiceAt() finds nothing.
  if (closing_) return;
  using Kind = StripChoice::Kind;
  put(kSettingsRow, kKeysColumn, "The window (click to change):", kYellow);
  int column = kWhatColumn;
  put(kSettingsRow + 1, kKeysColumn, "pace (--speed)", kLightGreen);
  for (int speed = Settings::kLowestSpeed; speed <= Settings::kHighestSpeed; ++speed) {
    choice(kSettingsRow + 1, column, std::to_string(speed), {Kind::kSpeed, speed},
           settings_.speed == speed);
  }
  column = kWhatColumn;
  put(kSettingsRow + 2, kKeysColumn, "sound", kLightGreen);
  choice(kSettingsRow + 2, column, "on", {Kind::kSound, 1}, settings_.sound);
  choice(kSettingsRow + 2, column, "off", {Kind::kSound, 0}, !settings_.sound);
  column = kWhatColumn;
  put(kSettingsRow + 3, kKeysColumn, "window scale", kLightGreen);
  for (int scale = 1; scale <= 4; ++scale) {
    choice(kSettingsRow + 3, column, std::to_string(scale) + "x", {Kind::kScale, scale},
           settings_.scale == scale);
  }
  choice(kSettingsRow + 3, column, "fit", {Kind::kScale, 0}, settings_.scale == 0);
  column = kWhatColumn;
  put(kSettingsRow + 4, kKeysColumn, "fullscreen", kLightGreen);
  choice(kSettingsRow + 4, column, "on", {Kind::kFullscreen, 1}, settings_.fullscreen);
  choice(kSettingsRow + 4, column, "off", {Kind::kFullscreen, 0}, !settings_.fullscreen);
  put(kSettingsRow + 4, column + 1, "(Alt+Enter)", kDarkGray);
  column = kKeysColumn;
  choice(kSettingsRow + 5, column, "hide these keys", {Kind::kHideHints, 0}, false);
  put(kSettingsRow + 5, column, "(Alt+/ or a click shows them)", kDarkGray);
}

const std::vector<uint8_t>& KeyStrip::take() {
  // The reference returned is to the strip's own buffer, which a later take() overwrites.
  if (!changed_ && !pixels_.empty()) return pixels_;
  compose();
  pixels_.assign(static_cast<std::size_t>(kStripWidth) * kScreenHeight, kBlack);
  // A line down the left edge parts the strip from the picture's black.
  for (int y = 0; y < kScreenHeight; ++y)
    pixels_[static_cast<std::size_t>(y) * kStripWidth] = kDarkGray;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const int cell = row * kColumns + column;
      // Unsigned, because CP866 letters above 127 would be negative indices where char is signed.
      const auto byte = static_cast<uint8_t>(text_[cell]);
      const bool inverted = inverted_[cell] != 0;
      // Blank cells are already black; an inverted space still needs its paper painted.
      if (byte == ' ' && !inverted) continue;
      const uint8_t ink = colours_[cell];
      const uint8_t paper = inverted ? kLightGray : kBlack;
      for (int y = 0; y < kCellHeight; ++y) {
        const uint8_t bits = kFont8x16[byte][y];
        // The cell's pixel row y: row 2, column 3 starts at 32 * 384 + 24 = 12312.
        uint8_t* out = pixels_.data() +
                       static_cast<std::size_t>(row * kCellHeight + y) * kStripWidth +
                       column * kCellWidth;
        // The top bit is the leftmost pixel.
        for (int x = 0; x < kCellWidth; ++x) out[x] = (bits & (0x80 >> x)) != 0 ? ink : paper;
      }
    }
  }
  changed_ = false;
  return pixels_;
}

StripChoice KeyStrip::choiceAt(int x, int y) const {
  // Pixels to cells: the point (130, 400) is column 16, row 25, the first speed in the pace row.
  const int row = y / kCellHeight;
  const int column = x / kCellWidth;
  for (const Target& target : targets_) {
    if (target.row == row && column >= target.column && column < target.column + target.length) {
      return target.choice;
    }
  }
  // Kind kNone, which asks for no change.
  return {};
}

}  // namespace quorvalent
