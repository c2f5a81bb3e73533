// The messages between a host and its guests: each encoded as the wire
// shows it, read back the same, and every malformed one refused whole.
#include "platform/net/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvalent::net {
namespace {

// The wire's version byte.
constexpr int V = kProtocolVersion;

// Takes ints so that version numbers, character literals and values such as 0x86 can stand in one
// list; each is cut to its low eight bits.
Bytes bytes(std::initializer_list<int> values) {
  Bytes out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

struct GuestCase {
  const char* name;
  GuestMessage message;
  Bytes wire;
};

TEST(ProtocolTest, GuestMessagesHaveTheirWireForm) {
  Hello hello;
  for (std::size_t i = 0; i < hello.token.size(); ++i) hello.token[i] = static_cast<uint8_t>(i);
  // A key takes two bytes, character then scan code. In a key down the flags byte follows: 1 for
  // the first bool, 2 when the optional key is present, 4 for the last bool. So a repeat with its
  // stop gives 1 + 2 = 3, and the held control with a release key gives 2 + 4 = 6. Without that
  // key its two bytes are still sent, as zeros. The ping's number goes low byte first.
  const GuestCase cases[] = {
      {"hello", hello, bytes({V, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
      {"key down", KeyDown{characterKey('f'), false, std::nullopt}, bytes({V, 2, 'f', 0, 0, 0, 0})},
      {"repeat with its stop", KeyDown{characterKey('s'), true, characterKey('q')},
       bytes({V, 2, 's', 0, 3, 'q', 0})},
      {"special key", KeyDown{specialKey(72), false, std::nullopt}, bytes({V, 2, 0, 72, 0, 0, 0})},
      {"held control", KeyDown{characterKey('6'), false, characterKey('5'), true},
       bytes({V, 2, '6', 0, 6, '5', 0})},
      {"key up", KeyUp{characterKey('d')}, bytes({V, 3, 'd', 0})},
      {"ping", Ping{0x04030201}, bytes({V, 4, 1, 2, 3, 4})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(encode(c.message), c.wire);
    // Decodes the listed bytes, not the output of encode, so matching mistakes in the two
    // directions cannot cancel out.
    const auto decoded = decodeGuestMessage(c.wire);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, c.message);
  }
}

TEST(ProtocolTest, MalformedGuestMessagesAreRefused) {
  // The wrong-version and long-ping cases are otherwise a well-formed ping, which ties each
  // refusal to its one fault. Flag 8 lies just past the known bits 1, 2 and 4.
  const struct {
    const char* name;
    Bytes wire;
  } cases[] = {
      {"empty", {}},
      {"version only", bytes({V})},
      {"an earlier version", bytes({V - 1, 4, 1, 2, 3, 4})},
      {"unknown type", bytes({V, 9, 0, 0})},
      {"a host's type", bytes({V, 0x86, 1, 2, 3, 4})},
      {"short hello", bytes({V, 1, 0, 1, 2, 3})},
      {"long ping", bytes({V, 4, 1, 2, 3, 4, 5})},
      {"short key down", bytes({V, 2, 'f', 0, 0})},
      {"unknown flag", bytes({V, 2, 'f', 0, 8, 0, 0})},
      {"release bytes without the flag", bytes({V, 2, 'f', 0, 0, 'q', 0})},
      {"long key up", bytes({V, 3, 'd', 0, 0})},
      {"oversize", Bytes(kLargestGuestMessage + 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodeGuestMessage(c.wire).has_value());
  }
}

TEST(ProtocolTest, HostMessagesRoundTrip) {
  Welcome welcome{Role::kPlayer, {}};
  welcome.reconnect.fill(0xAB);
  Tile noisy;
  noisy.index = kTileCount - 1;
  // Neighbouring pixels differ by 7 modulo 16, so no two in a row are equal and runs would save
  // nothing. The striped tile below has sixteen runs of 16 pixels, and the plain one a single
  // colour.
  for (int i = 0; i < kTilePixels; ++i) noisy.pixels[i] = static_cast<uint8_t>(i * 7 % 16);
  Tile striped;
  striped.index = 41;
  for (int i = 0; i < kTilePixels; ++i) striped.pixels[i] = i / 16 % 2 == 0 ? 2 : 15;
  Tile plain;
  plain.index = 0;
  plain.pixels.fill(9);
  const HostMessage cases[] = {
      welcome,
      Welcome{Role::kWatcher, {}},
      Tiles{{noisy, striped, plain}},
      Tiles{},
      Tone{123456, 5000},
      Tone{7, 0},
      Screen{ScreenKind::kTwoPlayerGame},
      Closing{"В последней игре победил Ann\r\n"},
      Pong{99},
  };
  for (const auto& message : cases) {
    const Bytes wire = encode(message);
    // Guards the reads of wire[0] and wire[1] below, the latter also used in the failure messages.
    ASSERT_GE(wire.size(), 2u);
    EXPECT_EQ(wire[0], kProtocolVersion);
    const auto decoded = decodeHostMessage(wire);
    ASSERT_TRUE(decoded.has_value()) << "type " << int(wire[1]);
    EXPECT_EQ(*decoded, message) << "type " << int(wire[1]);
  }
}

// A frame changes little, and most tiles are one colour or a few runs: the
// forms chosen keep a frame's message to a few hundred bytes.
TEST(ProtocolTest, TilesTakeTheirShortestForm) {
  std::vector<uint8_t> screen(640 * 480, 2);
  // Tile 1: a racket's edge, a few runs; tile 2: noise, packed.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      screen[y * 640 + 16 + x] = x < 5 ? 15 : 2;
      // Each step right adds 3 modulo 16, so every run within a row is one pixel long.
      screen[y * 640 + 32 + x] = static_cast<uint8_t>((x * 3 + y * 5) % 16);
    }
  }
  // Four bytes are version, type and a two-byte count, and two are the tile's index with its form.
  // Then a solid tile needs one colour byte; the racket needs a count byte and 16 rows of two
  // runs, 32 bytes; noise needs 256 pixels at two a byte, 128.
  const struct {
    uint16_t tile;
    std::size_t size;
  } cases[] = {{0, 4 + 2 + 1}, {1, 4 + 2 + 1 + 32}, {2, 4 + 2 + 128}};
  for (const auto& c : cases) {
    Bytes wire;
    const uint16_t index = c.tile;
    encodeTiles(screen.data(), {&index, 1}, wire);
    EXPECT_EQ(wire.size(), c.size) << "tile " << c.tile;
    const auto decoded = decodeHostMessage(wire);
    ASSERT_TRUE(decoded.has_value());
    std::vector<uint8_t> copy(640 * 480, 0);
    for (const Tile& tile : std::get<Tiles>(*decoded).tiles) drawTile(tile, copy.data());
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        // Holds for the top row of tiles, where the index times 16 is the tile's left column.
        const int at = y * 640 + c.tile * 16 + x;
        ASSERT_EQ(copy[at], screen[at]) << "tile " << c.tile << " at " << x << "," << y;
      }
    }
  }
}

TEST(ProtocolTest, MalformedHostMessagesAreRefused) {
  // Tile 0xB0, 0x04 is 1200 low byte first, one past the last of the 40 by 30 tiles. The form sits
  // in the top bits of the index's high byte: 0x40 marks runs.
  const struct {
    const char* name;
    Bytes wire;
  } cases[] = {
      {"empty", {}},
      {"another version", bytes({0, 0x86, 1, 2, 3, 4})},
      {"unknown type", bytes({V, 0x90})},
      {"a guest's type", bytes({V, 4, 1, 2, 3, 4})},
      {"welcome with no role", bytes({V, 0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
      {"short welcome", bytes({V, 0x81, 1, 0})},
      {"tiles count past the message", bytes({V, 0x82, 1, 0})},
      {"tile past the screen", bytes({V, 0x82, 1, 0, 0xB0, 0x04, 3})},
      {"solid colour past 15", bytes({V, 0x82, 1, 0, 0, 0, 16})},
      {"unknown tile form", bytes({V, 0x82, 1, 0, 0, 0xC0, 3})},
      {"runs short of the tile", bytes({V, 0x82, 1, 0, 0, 0x40, 1, 0xF3})},
      {"runs past the tile",
       [] {
         // 0xF3 is a run of 16 pixels in colour 3. Seventeen make 272, past the tile's 256, while
         // the count byte agrees with the bytes that follow.
         Bytes w = bytes({V, 0x82, 1, 0, 0, 0x40, 17});
         w.insert(w.end(), 17, 0xF3);
         return w;
       }()},
      {"a tile twice", bytes({V, 0x82, 2, 0, 5, 0, 3, 5, 0, 4})},
      {"trailing byte", bytes({V, 0x82, 1, 0, 0, 0, 3, 0})},
      {"screen kind past the last", bytes({V, 0x84, 6})},
      {"short tone", bytes({V, 0x83, 0, 0, 0, 0, 0})},
      {"closing too long",
       [] {
         Bytes w = bytes({V, 0x85});
         w.insert(w.end(), kLargestClosingText + 1, 'x');
         return w;
       }()},
      {"oversize", Bytes(kLargestHostMessage + 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(decodeHostMessage(c.wire).has_value());
  }
}

}  // namespace
}  // namespace quorvalent::net
