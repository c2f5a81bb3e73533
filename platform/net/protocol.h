#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/backend.h"
#include "platform/base/pc_key.h"

namespace quorvalent::net {

// The messages between a host, which runs the game, and a guest, which is a
// second pair of hands and a second screen. Each is one binary WebSocket
// message: a version byte, a type byte, then the type's fields, integers
// little-endian. A message of another version, of an unknown type, or not
// exactly as long as its fields is refused whole. Version 2: a held
// control's repeats are the host's (KeyDown's `held`), not the guest's.
inline constexpr uint8_t kProtocolVersion = 2;

inline constexpr std::size_t kTokenBytes = 16;
using Token = std::array<uint8_t, kTokenBytes>;

// The screen in tiles of 16 x 16 pixels, row by row: 40 x 30 of them.
inline constexpr int kTileSide = 16;
inline constexpr int kTileColumns = 640 / kTileSide;
inline constexpr int kTileRows = 480 / kTileSide;
inline constexpr int kTileCount = kTileColumns * kTileRows;
inline constexpr int kTilePixels = kTileSide * kTileSide;

// What a guest may send at most: its messages are tiny.
inline constexpr std::size_t kLargestGuestMessage = 32;
// What a host may send at most: every tile of the screen at its largest,
// or the closing lines.
inline constexpr std::size_t kLargestClosingText = 4096;
inline constexpr std::size_t kLargestHostMessage = 4 + kTileCount * (2 + kTilePixels / 2);

// --- guest to host ---

enum class GuestType : uint8_t { kHello = 1, kKeyDown = 2, kKeyUp = 3, kPing = 4 };

// The first message: the token of the link (or the reconnect token).
struct Hello {
  Token token{};
  friend bool operator==(const Hello&, const Hello&) = default;
};
// A key, button or touch control went down, or repeats while held. `release`
// is what the control sends when it is let go (a racket's stop), if anything.
// A `held` control (a touch button, a pad's direction) sends no repeats: the
// host repeats its key until the key up, each once the game has read the one
// before and looks for the next, as it does for its own such controls. Only
// the host knows when its game reads: the guest would be a round trip late.
struct KeyDown {
  PcKey key{};
  bool repeat = false;
  std::optional<PcKey> release;
  bool held = false;
  friend bool operator==(const KeyDown&, const KeyDown&) = default;
};
struct KeyUp {
  PcKey key{};
  friend bool operator==(const KeyUp&, const KeyUp&) = default;
};
// Answered at once with the same stamp, for the round trip.
struct Ping {
  uint32_t stamp = 0;
  friend bool operator==(const Ping&, const Ping&) = default;
};
using GuestMessage = std::variant<Hello, KeyDown, KeyUp, Ping>;

// --- host to guest ---

enum class HostType : uint8_t {
  kWelcome = 0x81,
  kTiles = 0x82,
  kTone = 0x83,
  kScreen = 0x84,
  kClosing = 0x85,
  kPong = 0x86,
};

enum class Role : uint8_t { kPlayer = 1, kWatcher = 2 };

// The guest is seated; a player comes back with `reconnect` if the line drops.
struct Welcome {
  Role role = Role::kPlayer;
  Token reconnect{};
  friend bool operator==(const Welcome&, const Welcome&) = default;
};
struct Tile {
  uint16_t index = 0;                         // 0 .. kTileCount-1, row by row
  std::array<uint8_t, kTilePixels> pixels{};  // palette indices 0 .. 15, row by row
  friend bool operator==(const Tile&, const Tile&) = default;
};
struct Tiles {
  std::vector<Tile> tiles;
  friend bool operator==(const Tiles&, const Tiles&) = default;
};
// The speaker: a tone of freq_hz from the host's moment at_ms on; 0 is quiet.
struct Tone {
  uint32_t at_ms = 0;
  uint16_t freq_hz = 0;
  friend bool operator==(const Tone&, const Tone&) = default;
};
struct Screen {
  ScreenKind kind = ScreenKind::kTitle;
  friend bool operator==(const Screen&, const Screen&) = default;
};
// The lines the game wrote on its console when it ended, UTF-8.
struct Closing {
  std::string text;
  friend bool operator==(const Closing&, const Closing&) = default;
};
struct Pong {
  uint32_t stamp = 0;
  friend bool operator==(const Pong&, const Pong&) = default;
};
using HostMessage = std::variant<Welcome, Tiles, Tone, Screen, Closing, Pong>;

using Bytes = std::vector<uint8_t>;

Bytes encode(const GuestMessage& message);
std::optional<GuestMessage> decodeGuestMessage(std::span<const uint8_t> bytes);

Bytes encode(const HostMessage& message);
std::optional<HostMessage> decodeHostMessage(std::span<const uint8_t> bytes);

// The tiles of a 640 x 480 screen of palette indices, each in its shortest
// form; the message a host sends without building Tile records first.
void encodeTiles(const uint8_t* screen, std::span<const uint16_t> indices, Bytes& out);
// Copies a tile into a 640 x 480 screen of palette indices.
void drawTile(const Tile& tile, uint8_t* screen);

}  // namespace quorvalent::net
