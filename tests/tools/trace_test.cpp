/*
 * Checks the exact text a TraceWriter writes: one JSON object for a call, ended by a newline.
 * TraceLines ties the writer to a string stream and to a game state, so that a test sets fields or
 * makes a call and then compares the stream. A table of calls covers the lines that carry no
 * state, and jsonString's escaping is tested by itself.
 */
#include "tools/replay/trace.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "tests/support/test_files.h"

namespace quorvalent::replay {
namespace {

struct JsonCase {
  const char* label;
  std::string utf8;
  std::string json;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside JsonCase; without
// it a failing case is shown as raw bytes.
void PrintTo(const JsonCase& c, std::ostream* os) {
  *os << c.label;
}

class JsonStringTest : public testing::TestWithParam<JsonCase> {};

TEST_P(JsonStringTest, Escapes) {
  EXPECT_EQ(jsonString(GetParam().utf8), GetParam().json);
}

// NulInside gives its length, 3, because a std::string made from the bare literal would end at the
// NUL and hold only the a.
const JsonCase kJsonCases[] = {
    {"Plain", "Ann", "\"Ann\""},
    {"Empty", "", "\"\""},
    {"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
    {"ShortControlEscapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {"OtherControls", std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
    {"NulInside", std::string("a\0b", 3), R"("a\u0000b")"},
    {"CyrillicPassesThrough", "Яша №", "\"Яша №\""},
};

INSTANTIATE_TEST_SUITE_P(Trace, JsonStringTest, testing::ValuesIn(kJsonCases),
                         [](const auto& info) { return std::string(info.param.label); });

class TraceLines : public testing::Test {
 protected:
  std::ostringstream out;
  GameState state;
  FrameBuffer fb;
  // Stays last: members are built in the order they are declared, and this one takes the other
  // three.
  TraceWriter trace{out, state, fb};
};

// The fields are set after the writer was built, so this also holds it to reading the state at the
// moment of the call.
TEST_F(TraceLines, DelayCarriesTheWholeStateWithNamesInUtf8) {
  state.ballX = 325;
  state.ballY = -3;
  state.racket1X = 300;
  state.racket2X = 590;
  state.racket1Y = 440;
  state.racket2Y = 40;
  state.ballDX = -5;
  state.ballDY = 7;
  state.racket1DX = 6;
  state.racket2DX = -6;
  state.score2 = 15;
  state.score1 = 9;
  state.draw = 4;
  state.scoreText2.assign("15");
  state.scoreText1.assign("9");
  state.name1.assign("A\"\x9F");     // A, a quote and the Cyrillic capital Ya in code page 866
  state.name2.assign("\\\xAF\xE0");  // a backslash, then "пр"
  state.command = 13;
  trace.onDelay(1500, 500);
  EXPECT_EQ(out.str(),
            "{\"t\": 1500, \"call\": \"delayMs\", \"ms\": 500, \"state\": {"
            "\"ballX\": 325, \"ballY\": -3, \"racket1X\": 300, \"racket2X\": 590, "
            "\"racket1Y\": 440, \"racket2Y\": 40, \"ballDX\": -5, \"ballDY\": 7, "
            "\"racket1DX\": 6, \"racket2DX\": -6, \"score2\": 15, \"score1\": 9, \"draw\": 4, "
            "\"scoreText2\": \"15\", \"scoreText1\": \"9\", "
            "\"name1\": \"A\\\"Я\", \"name2\": \"\\\\пр\", \"command\": 13}}\n");
}

TEST_F(TraceLines, ByteValuesAboveAsciiAreNumbers) {
  state.command = 0xE0;
  trace.onDelay(0, 100);
  // The closing braces pin the end of the number; read as a signed char, 0xE0 would come out as
  // -32.
  EXPECT_NE(out.str().find("\"command\": 224}}"), std::string::npos) << out.str();
}

TEST_F(TraceLines, AFrameAskedForBeforeTheFirstOneIsAnError) {
  const test_support::ScratchDir scratch("frame-at");
  trace.writeFramesAt(scratch.path().string(), {400});
  EXPECT_THROW(trace.onDelay(500, 500), ReplayError);
}

struct CallCase {
  const char* label;
  std::function<void(TraceWriter&)> call;
  const char* line;
};

void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.label;
}

// TraceLines is already a testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TraceCall : public TraceLines, public testing::WithParamInterface<CallCase> {};

TEST_P(TraceCall, IsOneLineInAFixedForm) {
  GetParam().call(trace);
  EXPECT_EQ(out.str(), GetParam().line);
}

const CallCase kCallCases[] = {
    {"ReadKey", [](TraceWriter& t) { t.onReadKey(7, 0); },
     "{\"t\": 7, \"call\": \"readKey\", \"byte\": 0}\n"},
    {"ReadKeyHighByte", [](TraceWriter& t) { t.onReadKey(12000, 0x9F); },
     "{\"t\": 12000, \"call\": \"readKey\", \"byte\": 159}\n"},
    {"RandomBelow", [](TraceWriter& t) { t.onRandom(500, 520, 519); },
     "{\"t\": 500, \"call\": \"randomBelow\", \"n\": 520, \"value\": 519}\n"},
    {"Tone", [](TraceWriter& t) { t.onTone(1000, 5000); },
     "{\"t\": 1000, \"call\": \"tone\", \"hz\": 5000}\n"},
    {"ToneOff", [](TraceWriter& t) { t.onToneOff(2000); },
     "{\"t\": 2000, \"call\": \"toneOff\"}\n"},
};

INSTANTIATE_TEST_SUITE_P(Trace, TraceCall, testing::ValuesIn(kCallCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace quorvalent::replay
