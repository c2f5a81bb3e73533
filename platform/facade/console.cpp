// The text console: the cursor, line input with echo, and output lines.
#include "platform/facade/console.h"

#include <algorithm>
#include <string>

#include "platform/base/cp866.h"

namespace quorvalent {
namespace {

constexpr int kTextColor = kLightGray;  // as the console was found
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

}  // namespace

void TextConsole::setCursor(int column, int row) {
  column_ = column;
  row_ = row;
}

// The cursor is left alone, so the caller has to place it. Drawing goes on although screenShown_
// is cleared, because drawCell also accepts textScreen_.
void TextConsole::showTextScreen() {
  textScreen_ = true;
  screenShown_ = false;
  cells_.fill(' ');
  fb_.clear();
}

void TextConsole::drawCell(int column, int row, uint8_t cp866) {
  // The range test keeps the index inside cells_: row 2, column 1 is index 80, and row 25, column
  // 80 is 1999.
  if (textScreen_ && row >= 1 && row <= kTextRows && column >= 1 && column <= kColumns) {
    cells_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)] = cp866;
  }
  if (screenShown_ || textScreen_) {
    fb_.drawConsoleCell((column - 1) * kCellWidth, (row - 1) * kCellHeight, cp866, kTextColor,
                        kBlack);
  }
}

void TextConsole::echo(uint8_t cp866) {
  drawCell(column_, row_, cp866);
  if (++column_ > kColumns) newLine();
}

void TextConsole::unecho() {
  if (column_ > 1) {
    --column_;
  } else if (row_ > 1) {
    column_ = kColumns;
    --row_;
  }
  drawCell(column_, row_, ' ');
}

// On the graphics screen the row just keeps growing; only the text screen scrolls, and there row_
// stays at 25.
void TextConsole::newLine() {
  column_ = 1;
  if (!textScreen_ || row_ < kTextRows) {
    ++row_;
    return;
  }
  // Past the last row the text screen scrolls up by one.
  std::copy(cells_.begin() + kColumns, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kColumns, cells_.end(), ' ');
  // Repaints all cells from the shifted copy; drawCell stores each value back where it came from,
  // which changes nothing.
  for (int row = 1; row <= kTextRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      drawCell(column, row, cells_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)]);
    }
  }
}

// previousLine_ changes only on Enter, so a readKey that throws, as Platform's does on a break,
// leaves the recalled line as it was.
LineText TextConsole::readLine(int max, KeySource& keys) {
  LineText line;
  // A byte refused by a full line is not echoed, so each unecho matches one stored byte.
  auto add = [&](char byte) {
    if (line.push_back(byte)) echo(static_cast<uint8_t>(byte));
  };
  for (;;) {
    const uint8_t byte = keys.readKey();
    switch (byte) {
      case 0:
        keys.readKey();  // a special key: its scan code is ignored too
        break;
      case kEnterKey: {
        newLine();
        previousLine_ = line;
        LineText result;
        result.assign(line.view().substr(0, static_cast<std::size_t>(max < 0 ? 0 : max)));
        return result;
      }
      case kBackspaceKey:
      case kCtrlSKey:
        if (!line.empty()) {
          line.pop_back();
          unecho();
        }
        break;
      case kEscapeKey:
      case kCtrlAKey:
        // Removed one by one so that every echoed cell is blanked, also across a row wrap.
        while (!line.empty()) {
          line.pop_back();
          unecho();
        }
        break;
      case kCtrlDKey:
        if (line.size() < previousLine_.size()) add(previousLine_[line.size()]);
        break;
      case kCtrlFKey:
        // Appends the rest of the previous line from the current length on: after HELLO, typing HA
        // and then this key gives HALLO.
        while (line.size() < previousLine_.size() && line.size() < line.capacity()) {
          add(previousLine_[line.size()]);
        }
        break;
      default:
        if (byte >= 32) add(static_cast<char>(byte));
        break;
    }
  }
}

void TextConsole::writeBreak() {
  echo('^');
  echo('C');
  newLine();
  backend_.writeConsole("^C\r\n");
}

void TextConsole::writeLine(std::string_view cp866) {
  if (textScreen_) {
    // A line of exactly 80 bytes wraps in echo, and newLine then moves down once more, leaving an
    // empty row.
    for (char byte : cp866) echo(static_cast<uint8_t>(byte));
    newLine();
  }
  std::string line = utf8FromCp866(cp866);
  line += "\r\n";
  backend_.writeConsole(line);
}

}  // namespace quorvalent
