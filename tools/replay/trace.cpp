/*
 * Turns the platform calls it observes into a trace of one JSON object per line, and the
 * framebuffer into PNG files. Each handler that traces builds its line from prefix(), adds its
 * fields, closes the brace and hands the result to writeLine(). Delays and waits also go through
 * takeFrame(), which feeds both the numbered frames and the ones asked for by time. A failed write
 * or an exceeded byte limit ends in a ReplayError.
 */
#include "tools/replay/trace.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>

#include "platform/base/cp866.h"
#include "platform/base/png.h"
#include "tools/replay/output_file.h"

namespace quorvalent::replay {
namespace {

// Leaves the object open, so the caller must append the closing brace. The call name goes in
// unescaped and must need no JSON escaping.
std::string prefix(int64_t t_ms, std::string_view call) {
  std::string line = "{\"t\": ";
  line += std::to_string(t_ms);
  line += ", \"call\": \"";
  line += call;
  line += '"';
  return line;
}

// Starts with a comma, so it may only follow an earlier member; that is why stateJson() writes
// ballX by hand.
void addNumber(std::string& out, std::string_view key, int64_t value) {
  out += ", \"";
  out += key;
  out += "\": ";
  out += std::to_string(value);
}

void addText(std::string& out, std::string_view key, std::string_view cp866) {
  out += ", \"";
  out += key;
  out += "\": ";
  out += jsonString(utf8FromCp866(cp866));
}

}  // namespace

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control
    // characters in the test below.
    const auto byte = static_cast<uint8_t>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += c;  // UTF-8 passes through as it is
        }
    }
  }
  out += '"';
  return out;
}

std::string stateJson(const GameState& s) {
  std::string out = "{\"ballX\": " + std::to_string(s.ballX);
  addNumber(out, "ballY", s.ballY);
  addNumber(out, "racket1X", s.racket1X);
  addNumber(out, "racket2X", s.racket2X);
  addNumber(out, "racket1Y", s.racket1Y);
  addNumber(out, "racket2Y", s.racket2Y);
  addNumber(out, "ballDX", s.ballDX);
  addNumber(out, "ballDY", s.ballDY);
  addNumber(out, "racket1DX", s.racket1DX);
  addNumber(out, "racket2DX", s.racket2DX);
  addNumber(out, "score2", s.score2);
  addNumber(out, "score1", s.score1);
  addNumber(out, "draw", s.draw);
  addText(out, "scoreText2", s.scoreText2.view());
  addText(out, "scoreText1", s.scoreText1.view());
  addText(out, "name1", s.name1.view());
  addText(out, "name2", s.name2.view());
  addNumber(out, "command", s.command);
  out += '}';
  return out;
}

void TraceWriter::writeLine(const std::string& line) {
  // The newline counts too, and the check comes before the write: with a limit of 100, a second
  // line of 59 characters makes 120 and is not written.
  written_bytes_ += line.size() + 1;
  if (written_bytes_ > limit_bytes_) {
    throw ReplayError("the trace has reached its limit of " + std::to_string(limit_bytes_) +
                      " bytes; the run is stopped");
  }
  out_ << line << '\n';
  if (!out_) throw ReplayError("cannot write the trace: " + failureReason(out_));
}

void TraceWriter::writeFrame(int64_t t_ms, const char* suffix) {
  if (framesDir_.empty()) return;
  char name[64];
  std::snprintf(name, sizeof name, "/%06d-%lld%s.png", ++frames_, static_cast<long long>(t_ms),
                suffix);
  savePng(fb_, framesDir_ + name);
}

void TraceWriter::savePng(const FrameBuffer& fb, const std::string& path) {
  std::string error;
  if (!writePng(fb, path, error)) throw ReplayError("cannot write " + error);
  std::error_code ec;
  // The size is known only once the PNG is on disk, so a frame over the limit is written first and
  // then removed. Numbered and timed frames share this total.
  const uintmax_t bytes = std::filesystem::file_size(path, ec);
  if (ec) throw ReplayError("cannot write " + path + ": " + ec.message());
  frame_bytes_ += bytes;
  if (frame_bytes_ > frame_limit_bytes_) {
    std::filesystem::remove(path, ec);
    throw ReplayError("the frames have reached their limit of " +
                      std::to_string(frame_limit_bytes_) + " bytes; the run is stopped");
  }
}

void TraceWriter::writeFramesAt(std::string dir, std::vector<int64_t> times_ms) {
  framesAtDir_ = std::move(dir);
  // Latest first puts the earliest time at the back, where pop_back() takes it: 500, 100, 500
  // becomes 500, 100.
  std::sort(times_ms.begin(), times_ms.end(), std::greater<>());
  times_ms.erase(std::unique(times_ms.begin(), times_ms.end()), times_ms.end());
  framesAtDue_ = std::move(times_ms);
}

void TraceWriter::writeFrameAt(int64_t at_ms) {
  // Nothing is held when the first frame comes after the time asked for, or when no frame came.
  if (!holding_) {
    throw ReplayError("no frame at or before " + std::to_string(at_ms) + " ms");
  }
  savePng(held_, framesAtDir_ + "/at-" + std::to_string(at_ms) + ".png");
}

// Only a copy is kept at each frame: whether it is the one due at T shows
// when the next frame comes later than T.
void TraceWriter::takeFrame(int64_t t_ms, const char* suffix) {
  writeFrame(t_ms, suffix);
  // Must run before held_ is overwritten: with 100 and 250 due and frames at 90 and 300, both get
  // the frame from 90. A frame exactly at T does not settle T, since another may follow at the
  // same time.
  while (!framesAtDue_.empty() && framesAtDue_.back() < t_ms) {
    writeFrameAt(framesAtDue_.back());
    framesAtDue_.pop_back();
  }
  if (framesAtDue_.empty()) return;
  held_ = fb_;
  holding_ = true;
}

void TraceWriter::finish() {
  // Times still due get the last frame held; a repeated call finds the list empty.
  for (; !framesAtDue_.empty(); framesAtDue_.pop_back()) writeFrameAt(framesAtDue_.back());
}

// A wait adds no line to the trace, only a frame.
void TraceWriter::onWait(int64_t t_ms) {
  takeFrame(t_ms, "-wait");
}

void TraceWriter::onDelay(int64_t t_ms, int ms) {
  std::string line = prefix(t_ms, "delayMs");
  addNumber(line, "ms", ms);
  line += ", \"state\": ";
  line += stateJson(state_);
  line += '}';
  writeLine(line);
  takeFrame(t_ms, "");
}

void TraceWriter::onReadKey(int64_t t_ms, uint8_t byte) {
  std::string line = prefix(t_ms, "readKey");
  addNumber(line, "byte", byte);
  writeLine(line + '}');
}

void TraceWriter::onRandom(int64_t t_ms, int n, int value) {
  std::string line = prefix(t_ms, "randomBelow");
  addNumber(line, "n", n);
  addNumber(line, "value", value);
  writeLine(line + '}');
}

void TraceWriter::onTone(int64_t t_ms, int freq_hz) {
  std::string line = prefix(t_ms, "tone");
  addNumber(line, "hz", freq_hz);
  writeLine(line + '}');
}

void TraceWriter::onToneOff(int64_t t_ms) {
  writeLine(prefix(t_ms, "toneOff") + '}');
}

}  // namespace quorvalent::replay
