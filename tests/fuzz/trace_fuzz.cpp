// The trace writer: every line it writes, for any state and any names, is
// valid JSON that gives back the values written.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "game/game_state.h"
#include "platform/base/cp866.h"
#include "tests/fuzz/draw_check.h"
#include "tools/replay/trace.h"

using namespace quorvalent;
using Json = nlohmann::ordered_json;

namespace {

// Deals out the fuzzer's bytes as typed values. Past the end it gives zeros, so an input of any
// size, even an empty one, fills every field.
class Input {
 public:
  Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  int16_t int16() { return static_cast<int16_t>(byte() | (byte() << 8)); }
  // The first byte chooses the length, from 0 to max: with max 2, a byte of 5 gives 5 % 3 = 2. The
  // contents may be any bytes, zeros and control characters included.
  std::string bytes(std::size_t max) {
    std::string out(byte() % (max + 1), '\0');
    for (char& c : out) c = static_cast<char>(byte());
    return out;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// No return is needed after the catch, because fail() never comes back.
Json parse(const std::string& line) {
  try {
    return Json::parse(line);
  } catch (const Json::exception& e) {
    fuzz::fail("not JSON (%s): %s", e.what(), line.c_str());
  }
}

void expectNumber(const Json& object, const char* key, int64_t value, const std::string& line) {
  // contains() has to come first: operator[] on a const object requires the key to exist. A value
  // written as 5.0 fails too, being no integer.
  if (!object.contains(key) || !object[key].is_number_integer() ||
      object[key].get<int64_t>() != value) {
    fuzz::fail("\"%s\" is not %lld in %s", key, static_cast<long long>(value), line.c_str());
  }
}

void expectText(const Json& object, const char* key, std::string_view cp866,
                const std::string& line) {
  if (!object.contains(key) || !object[key].is_string()) {
    fuzz::fail("no string \"%s\" in %s", key, line.c_str());
  }
  const std::string utf8 = object[key].get<std::string>();
  // Checked both ways: the text must be the conversion of the bytes, and converting it back must
  // give the same bytes, so two bytes sharing one character would show.
  if (utf8 != utf8FromCp866(cp866) || cp866FromUtf8(utf8) != cp866) {
    fuzz::fail("\"%s\" does not give back its bytes in %s", key, line.c_str());
  }
}

// ordered_json keeps keys in the order they were read, so walking both sequences together checks
// names, order and count at once.
void expectKeys(const Json& object, std::initializer_list<const char*> keys,
                const std::string& line) {
  auto it = object.begin();
  for (const char* key : keys) {
    if (it == object.end() || it.key() != key) fuzz::fail("keys out of order in %s", line.c_str());
    ++it;
  }
  if (it != object.end()) fuzz::fail("more keys than written in %s", line.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Input in(data, size);
  GameState s;
  // Entry i here belongs to entry i of names below; a field added to or moved in one list needs
  // the same change in the other.
  int16_t* numbers[] = {&s.ballX,    &s.ballY,  &s.racket1X, &s.racket2X,  &s.racket1Y,
                        &s.racket2Y, &s.ballDX, &s.ballDY,   &s.racket1DX, &s.racket2DX,
                        &s.score2,   &s.score1, &s.draw};
  for (int16_t* n : numbers) *n = in.int16();
  s.scoreText2.assign(in.bytes(2));
  s.scoreText1.assign(in.bytes(2));
  s.name1.assign(in.bytes(7));
  s.name2.assign(in.bytes(7));
  s.command = in.byte();
  // The cast makes the whole product 64-bit. Times reach far beyond 32 bits, either side of zero,
  // so a writer that narrowed them would be caught: a high part of 1 and a low part of -1 give
  // 4294967295.
  const int64_t t = static_cast<int64_t>(in.int16()) * 65536 * 65536 + in.int16();
  const int ms = in.int16();
  const uint8_t key = in.byte();
  const int n = in.int16();
  const int value = in.int16();
  const int hz = in.int16();

  FrameBuffer fb;
  std::ostringstream out;
  // onDelay gets no state of its own; what it writes comes from the s given here, which must stay
  // unchanged until the checks below have compared it.
  replay::TraceWriter writer(out, s, fb);
  // The checks below read the lines back in the order of these five calls.
  writer.onDelay(t, ms);
  writer.onReadKey(t, key);
  writer.onRandom(t, n, value);
  writer.onTone(t, hz);
  writer.onToneOff(t);

  std::istringstream lines(out.str());
  std::string line;
  std::getline(lines, line);
  Json j = parse(line);
  // Goes before j["state"], because operator[] on a non-const Json adds a missing key as null
  // instead of reporting it.
  expectKeys(j, {"t", "call", "ms", "state"}, line);
  expectNumber(j, "t", t, line);
  expectNumber(j, "ms", ms, line);
  const Json& st = j["state"];
  expectKeys(st,
             {"ballX", "ballY", "racket1X", "racket2X", "racket1Y", "racket2Y", "ballDX", "ballDY",
              "racket1DX", "racket2DX", "score2", "score1", "draw", "scoreText2", "scoreText1",
              "name1", "name2", "command"},
             line);
  const char* names[] = {"ballX",    "ballY",  "racket1X", "racket2X",  "racket1Y",
                         "racket2Y", "ballDX", "ballDY",   "racket1DX", "racket2DX",
                         "score2",   "score1", "draw"};
  for (std::size_t i = 0; i < std::size(names); ++i) expectNumber(st, names[i], *numbers[i], line);
  expectText(st, "scoreText2", s.scoreText2.view(), line);
  expectText(st, "scoreText1", s.scoreText1.view(), line);
  expectText(st, "name1", s.name1.view(), line);
  expectText(st, "name2", s.name2.view(), line);
  // The command is written as a number, not as text: '8' appears as 56.
  expectNumber(st, "command", s.command, line);

  std::getline(lines, line);
  j = parse(line);
  expectKeys(j, {"t", "call", "byte"}, line);
  expectNumber(j, "byte", key, line);
  std::getline(lines, line);
  j = parse(line);
  expectKeys(j, {"t", "call", "n", "value"}, line);
  expectNumber(j, "n", n, line);
  expectNumber(j, "value", value, line);
  std::getline(lines, line);
  j = parse(line);
  expectKeys(j, {"t", "call", "hz"}, line);
  expectNumber(j, "hz", hz, line);
  std::getline(lines, line);
  j = parse(line);
  expectKeys(j, {"t", "call"}, line);
  // With no value of its own to compare, this line is told by its call name.
  if (j["call"] != "toneOff") fuzz::fail("not a toneOff line: %s", line.c_str());
  // getline fails once the last newline has been consumed, so even an empty extra line is caught.
  if (std::getline(lines, line)) fuzz::fail("a line more than written: %s", line.c_str());
  return 0;
}
