// readLine under any key bytes: the line it returns is what its editing
// rules make of the keys, never longer than asked, and its echo stays in the
// text cells from where the line began.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/facade/platform.h"
#include "platform/headless/headless_backend.h"
#include "tests/fuzz/draw_check.h"

using namespace quorvalent;

namespace {

constexpr int kColumns = 80;

// The editing rules, on their own: bytes in, the line as held.
class LineModel {
 public:
  // False when the byte ends the line.
  bool take(uint8_t byte) {
    if (skipNext_) {
      skipNext_ = false;
      return true;
    }
    switch (byte) {
      case 0:
        skipNext_ = true;
        break;
      case 13:
        previous_ = line_;
        return false;
      case 8:
      case 19:
        if (!line_.empty()) line_.pop_back();
        break;
      case 27:
      case 1:
        line_.clear();
        break;
      case 4:
        if (line_.size() < previous_.size()) add(previous_[line_.size()]);
        break;
      case 6:
        while (line_.size() < previous_.size() && line_.size() < kLineCapacity) {
          add(previous_[line_.size()]);
        }
        break;
      default:
        if (byte >= 32) add(static_cast<char>(byte));
    }
    return true;
  }
  void startLine() {
    line_.clear();
    skipNext_ = false;
  }
  const std::string& line() const { return line_; }

 private:
  void add(char c) {
    if (line_.size() < kLineCapacity) line_ += c;
  }
  std::string line_;
  std::string previous_;
  bool skipNext_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int column = 1 + data[0] % kColumns;
  const int row = 1 + data[1] % 30;
  const int max = data[2] % 140;
  HeadlessBackend backend;
  // Keys: a 0 byte takes the next byte as a special key's scan code, 0xFF
  // 0xFF is Ctrl+Break, any other byte is that character.
  std::string bytes;  // as readKey will return them
  // One key a millisecond, so that the 15-key queue never overflows.
  int64_t t = 0;
  for (std::size_t i = 3; i < size; ++i, ++t) {
    if (data[i] == 0) {
      const uint8_t scan = i + 1 < size ? data[++i] : 0;
      backend.scheduleKey(t, specialKey(scan));
      bytes += '\0';
      bytes += static_cast<char>(scan);
    } else if (data[i] == 0xFF && i + 1 < size && data[i + 1] == 0xFF) {
      backend.scheduleBreak(t);
      break;
    } else {
      backend.scheduleKey(t, characterKey(data[i]));
      bytes += static_cast<char>(data[i]);
    }
  }

  fuzz::DrawChecker drawing;
  Platform platform(backend);
  platform.InitGraph();
  drawing.settle();
  // The cells a line may echo into: from its first cell on, as many as it
  // can hold, plus "^C".
  int first_cell = (row - 1) * kColumns + (column - 1);
  drawing.onCall = [&](const DrawCall& call, const fuzz::Box&) {
    if (call.op != DrawCall::Op::kConsoleCell) fuzz::fail("readLine drew other than text");
    const int cell = (call.args[1] / 16) * kColumns + call.args[0] / 8;
    if (call.args[0] % 8 != 0 || call.args[1] % 16 != 0 || cell < first_cell ||
        cell > first_cell + static_cast<int>(kLineCapacity) + 2) {
      fuzz::fail("echo at (%d, %d), outside the cells from column %d row %d", call.args[0],
                 call.args[1], first_cell % kColumns + 1, first_cell / kColumns + 1);
    }
  };
  platform.setTextCursor(column, row);
  LineModel model;
  std::size_t next = 0;
  try {
    for (;;) {
      model.startLine();
      while (next < bytes.size() && model.take(static_cast<uint8_t>(bytes[next]))) ++next;
      ++next;
      const LineText line = platform.readLine(max);
      drawing.settle();
      const std::string expected = model.line().substr(0, static_cast<std::size_t>(max));
      if (line.view() != expected) {
        fuzz::fail("readLine gave %zu bytes, the rules %zu", line.size(), expected.size());
      }
      // Enter: the next line starts at the beginning of the following row.
      const int cursor = first_cell + static_cast<int>(model.line().size());
      first_cell = (cursor / kColumns + 1) * kColumns;
    }
  } catch (const ProgramExit& exit) {
    if (exit.status != kExitScriptEnded && exit.status != kExitBreak) {
      fuzz::fail("readLine ended the run with %d", exit.status);
    }
  }
  drawing.settle();
  return 0;
}
