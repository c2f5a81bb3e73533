// The text console: the cursor, line input with echo, and output lines.
#include "platform/cp866.h"
#include "platform/platform.h"

namespace quorvalent {
namespace {

constexpr int kTextColor = 7;  // light grey, as the console was found
constexpr int kColumns = 80;
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

constexpr uint8_t kBackspace = 8;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kCtrlA = 1;
constexpr uint8_t kCtrlD = 4;
constexpr uint8_t kCtrlF = 6;
constexpr uint8_t kCtrlS = 19;

}  // namespace

void Platform::setTextCursor(int column, int row) {
  textColumn_ = column;
  textRow_ = row;
}

// The 1-based cursor moves even when no graphics screen is open. After column 80 it goes to column
// 1 of the next row.
void Platform::echo(uint8_t cp866) {
  if (graphicsOpen_) {
    fb_.drawConsoleCell((textColumn_ - 1) * kCellWidth, (textRow_ - 1) * kCellHeight, cp866,
                        kTextColor, 0);
  }
  if (++textColumn_ > kColumns) newLine();
}

// Steps back first, then blanks the cell it lands on. From column 1 of row 2 it goes to column 80
// of row 1, undoing echo's wrap; at the top left it stays put.
void Platform::unecho() {
  if (textColumn_ > 1) {
    --textColumn_;
  } else if (textRow_ > 1) {
    textColumn_ = kColumns;
    --textRow_;
  }
  if (graphicsOpen_) {
    fb_.drawConsoleCell((textColumn_ - 1) * kCellWidth, (textRow_ - 1) * kCellHeight, ' ',
                        kTextColor, 0);
  }
}

void Platform::newLine() {
  textColumn_ = 1;
  ++textRow_;
}

LineText Platform::readLine(int max) {
  // A scan code still owed would be taken as typed text: 75 would come out as K.
  keys_.dropPendingScan();
  LineText line;
  // Echoes only what the line accepted, so a full line and the screen stay in step.
  auto add = [&](char byte) {
    if (line.push_back(byte)) echo(static_cast<uint8_t>(byte));
  };
  for (;;) {
    const uint8_t byte = readKey();
    switch (byte) {
      case 0:
        readKey();  // a special key: its scan code is ignored too
        break;
      case kEnter: {
        newLine();
        // The whole line is kept for recall, while the caller gets at most max bytes of it; a
        // negative max counts as 0.
        previousLine_ = line;
        LineText result;
        result.assign(line.view().substr(0, static_cast<std::size_t>(max < 0 ? 0 : max)));
        return result;
      }
      case kBackspace:
      case kCtrlS:
        if (!line.empty()) {
          line.pop_back();
          unecho();
        }
        break;
      case kEscape:
      case kCtrlA:
        while (!line.empty()) {
          line.pop_back();
          unecho();
        }
        break;
      case kCtrlD:
        // Recalls the byte at the current length: after HELLO, typing HA and then this key adds L.
        if (line.size() < previousLine_.size()) add(previousLine_[line.size()]);
        break;
      case kCtrlF:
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

void Platform::handleBreak() {
  keys_.clear();
  // Cleared before the throw, or the next writeConsoleLine would end up here again.
  breakPending_ = false;
  echo('^');
  echo('C');
  newLine();
  backend_.writeConsole("^C\r\n");
  throw ProgramExit{kExitBreak};
}

void Platform::writeConsoleLine(std::string_view cp866) {
  // A pending break ends the run before the line is written.
  if (breakPending_) handleBreak();
  std::string line = utf8FromCp866(cp866);
  line += "\r\n";
  backend_.writeConsole(line);
}

void Platform::reportError(std::string_view utf8) {
  std::string line(utf8);
  line += '\n';
  backend_.writeError(line);
}

}  // namespace quorvalent
