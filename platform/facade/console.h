#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/base/backend.h"
#include "platform/base/fixed_text.h"
#include "platform/base/framebuffer.h"

namespace quorvalent {

// The longest line readLine holds.
inline constexpr std::size_t kLineCapacity = 126;
using LineText = FixedText<kLineCapacity>;

// Where the console's line input takes its keys from, one byte at a time.
class KeySource {
 public:
  virtual uint8_t readKey() = 0;

 protected:
  ~KeySource() = default;
};

// The text console: a cursor over 80 columns of 8x16 cells, line input with
// echo onto the screen while the screen is open, and lines for the terminal.
class TextConsole {
 public:
  TextConsole(Backend& backend, FrameBuffer& fb) : backend_(backend), fb_(fb) {}
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  // Echoes are drawn only while the screen is shown.
  void setScreenShown(bool shown) { screenShown_ = shown; }
  // The text screen in place of the graphics one, empty: 80x25 cells from
  // the top left of fb, on which echoes and lines are drawn from now on,
  // scrolling up past the last row.
  void showTextScreen();
  void setCursor(int column, int row);
  LineText readLine(int max, KeySource& keys);
  // A line (code page 866) on standard output, ended by CR LF.
  void writeLine(std::string_view cp866);
  // "^C" at the cursor and on standard output, as a break leaves it.
  void writeBreak();

 private:
  void echo(uint8_t cp866);
  void unecho();
  void newLine();
  void drawCell(int column, int row, uint8_t cp866);

  static constexpr int kColumns = 80;
  static constexpr int kTextRows = 25;

  Backend& backend_;
  FrameBuffer& fb_;
  bool screenShown_ = false;
  bool textScreen_ = false;
  // What the text screen holds, kept for scrolling.
  std::array<uint8_t, kColumns * kTextRows> cells_{};
  int column_ = 1;
  int row_ = 1;
  LineText previousLine_;
};

}  // namespace quorvalent
