/*
 * Turns the messages of host and guest into bytes and back. Encoding starts with the version and
 * type bytes and appends the fields in a fixed order; decoding takes them in that same order
 * through a Reader, checks values as it goes, and accepts the message once the Reader has used up
 * its bytes without a failed read. Screen tiles have their own pair, putTile and readTile, which
 * must agree on the three forms. A field changed on one side has to change on the other.
 */
#include "platform/net/protocol.h"

#include <algorithm>
#include <bitset>
#include <cstring>

namespace quorvalent::net {
namespace {

// How a tile is written: one colour, runs of one colour (a byte each: the
// length less one above, the colour below), or two pixels a byte.
enum TileForm : uint8_t { kSolid = 0, kRuns = 1, kPacked = 2 };
// A tile's header holds its form in the top two bits and its index in the lower 14, which is room
// enough for indices up to 1199. Packed tile 1199 is 2 << 14 | 1199, or 0x84AF.
constexpr int kFormShift = 14;
constexpr int kPackedBytes = kTilePixels / 2;
// A run's length less one has to fit in four bits: 16 is written as 15.
constexpr int kLongestRun = 16;
constexpr uint8_t kRepeatFlag = 1;
constexpr uint8_t kReleaseFlag = 2;
constexpr uint8_t kHeldFlag = 4;
// The highest screen kind the decoder takes; a kind with a greater value is refused until this
// bound moves.
constexpr int kLastScreenKind = static_cast<int>(ScreenKind::kTrainingGame);

void put16(Bytes& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(Bytes& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes begin(uint8_t type) {
  return {kProtocolVersion, type};
}

// Reads fields in order; any read past the end fails the whole message.
class Reader {
 public:
  // Views the bytes without copying them, so they must outlive the Reader and any span rest() gave
  // out.
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool u8(uint8_t& value) {
    if (left() < 1) return fail();
    value = bytes_[at_++];
    return true;
  }
  bool u16(uint16_t& value) {
    if (left() < 2) return fail();
    // Low byte first, as put16 wrote it: 0x2C, 0x01 reads as 300.
    value = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool u32(uint32_t& value) {
    if (left() < 4) return fail();
    value = 0;
    // From the highest byte down, each step making room for the next: 78 56 34 12 in the message
    // gives 0x12345678.
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes_[at_ + i];
    at_ += 4;
    return true;
  }
  bool bytes(uint8_t* out, std::size_t count) {
    if (left() < count) return fail();
    std::memcpy(out, bytes_.data() + at_, count);
    at_ += count;
    return true;
  }
  // Takes whatever is left, perhaps nothing, and moves to the end so that done() can still hold.
  // For a last field whose length is not written.
  std::span<const uint8_t> rest() {
    const auto tail = bytes_.subspan(at_);
    at_ = bytes_.size();
    return tail;
  }
  // Cannot wrap below zero: at_ moves forward only after a read has found enough bytes left.
  std::size_t left() const { return bytes_.size() - at_; }
  // Everything read, nothing failed.
  bool done() const { return ok_ && at_ == bytes_.size(); }

 private:
  // The failure sticks: a shorter read may succeed afterwards, but done() stays false. That lets a
  // decoder ignore the result of a read whose value it does not test.
  bool fail() {
    ok_ = false;
    return false;
  }
  std::span<const uint8_t> bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

// The message's type after its version, or nothing for another version.
std::optional<uint8_t> typeOf(Reader& in) {
  uint8_t version = 0;
  uint8_t type = 0;
  // The version is tested before the type is read, since the type numbers have meaning only within
  // one version.
  if (!in.u8(version) || version != kProtocolVersion || !in.u8(type)) return std::nullopt;
  return type;
}

bool readKey(Reader& in, PcKey& key) {
  return in.u8(key.ascii) && in.u8(key.scan);
}

void putKey(Bytes& out, PcKey key) {
  out.push_back(key.ascii);
  out.push_back(key.scan);
}

// Appends one tile of the screen in its shortest form.
void putTile(const uint8_t* screen, uint16_t index, Bytes& out) {
  std::array<uint8_t, kTilePixels> pixels;
  // Tile 85 is column 5 of row 2, so its top left pixel is at x = 80, y = 32.
  const int left = index % kTileColumns * kTileSide;
  const int top = index / kTileColumns * kTileSide;
  for (int row = 0; row < kTileSide; ++row) {
    std::memcpy(pixels.data() + row * kTileSide, screen + (top + row) * 640 + left, kTileSide);
  }
  std::array<uint8_t, kTilePixels> runs;
  std::size_t runCount = 0;
  // Gives up at 128 runs, where packing is no longer. The runs may then cover just part of the
  // tile, which does no harm because the packed form is written from the pixels instead.
  for (int i = 0; i < kTilePixels && runCount < kPackedBytes;) {
    int length = 1;
    while (i + length < kTilePixels && length < kLongestRun && pixels[i + length] == pixels[i]) {
      ++length;
    }
    // Five pixels of colour 3 become 0x43: length less one above, colour below.
    runs[runCount++] = static_cast<uint8_t>((length - 1) << 4 | (pixels[i] & 15));
    i += length;
  }
  // Tested before the runs, because a tile of one colour would also pass as 16 runs of 16, taking
  // 17 bytes after the header where one is enough.
  if (std::all_of(pixels.begin(), pixels.end(), [&](uint8_t p) { return p == pixels[0]; })) {
    put16(out, static_cast<uint16_t>(index | kSolid << kFormShift));
    out.push_back(pixels[0] & 15);
  } else if (runCount < kPackedBytes) {
    // At most 127 runs come here, so the count fits its byte, and count and runs together take no
    // more than the 128 bytes of the packed form. kLargestHostMessage relies on that bound.
    put16(out, static_cast<uint16_t>(index | kRuns << kFormShift));
    out.push_back(static_cast<uint8_t>(runCount));
    out.insert(out.end(), runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(runCount));
  } else {
    put16(out, static_cast<uint16_t>(index | kPacked << kFormShift));
    for (int i = 0; i < kTilePixels; i += 2) {
      out.push_back(static_cast<uint8_t>((pixels[i] & 15) << 4 | (pixels[i + 1] & 15)));
    }
  }
}

// Reads back what putTile wrote. On false the tile may be partly filled, so the caller has to drop
// it.
bool readTile(Reader& in, Tile& tile) {
  uint16_t head = 0;
  if (!in.u16(head)) return false;
  tile.index = head & ((1 << kFormShift) - 1);
  // Fourteen bits can say up to 16383. drawTile uses the index as an offset without a test of its
  // own, so one beyond the screen must stop here.
  if (tile.index >= kTileCount) return false;
  switch (head >> kFormShift) {
    case kSolid: {
      uint8_t colour = 0;
      // A whole byte can hold more than the 16 colours. The other two forms need no such test, as
      // four bits cannot exceed 15.
      if (!in.u8(colour) || colour > 15) return false;
      tile.pixels.fill(colour);
      return true;
    }
    case kRuns: {
      uint8_t count = 0;
      if (!in.u8(count) || count == 0) return false;
      int filled = 0;
      for (int i = 0; i < count; ++i) {
        uint8_t run = 0;
        if (!in.u8(run)) return false;
        const int length = (run >> 4) + 1;
        // Tested before the fill, so that no run writes past the tile: with 250 pixels filled, a
        // run of 7 is refused.
        if (filled + length > kTilePixels) return false;
        std::fill_n(tile.pixels.begin() + filled, length, static_cast<uint8_t>(run & 15));
        filled += length;
      }
      // Runs that end short of 256 pixels are refused as well.
      return filled == kTilePixels;
    }
    case kPacked: {
      std::array<uint8_t, kPackedBytes> packed;
      if (!in.bytes(packed.data(), packed.size())) return false;
      for (int i = 0; i < kPackedBytes; ++i) {
        tile.pixels[2 * i] = packed[i] >> 4;
        tile.pixels[2 * i + 1] = packed[i] & 15;
      }
      return true;
    }
    default:
      // Form 3 fits the two bits but has no meaning.
      return false;
  }
}

}  // namespace

Bytes encode(const GuestMessage& message) {
  Bytes out;
  if (const auto* hello = std::get_if<Hello>(&message)) {
    out = begin(static_cast<uint8_t>(GuestType::kHello));
    out.insert(out.end(), hello->token.begin(), hello->token.end());
  } else if (const auto* down = std::get_if<KeyDown>(&message)) {
    out = begin(static_cast<uint8_t>(GuestType::kKeyDown));
    putKey(out, down->key);
    out.push_back(static_cast<uint8_t>((down->repeat ? kRepeatFlag : 0) |
                                       (down->release ? kReleaseFlag : 0) |
                                       (down->held ? kHeldFlag : 0)));
    // Written even when there is no release key, as zeros, so that the message always has 7 bytes.
    // The flag tells an absent key from one whose bytes happen to be zero.
    putKey(out, down->release.value_or(PcKey{}));
  } else if (const auto* up = std::get_if<KeyUp>(&message)) {
    out = begin(static_cast<uint8_t>(GuestType::kKeyUp));
    putKey(out, up->key);
  } else if (const auto* ping = std::get_if<Ping>(&message)) {
    out = begin(static_cast<uint8_t>(GuestType::kPing));
    put32(out, ping->stamp);
  }
  return out;
}

// Gives nothing for a message that breaks any rule, never a part of one.
std::optional<GuestMessage> decodeGuestMessage(std::span<const uint8_t> bytes) {
  if (bytes.size() > kLargestGuestMessage) return std::nullopt;
  Reader in(bytes);
  const auto type = typeOf(in);
  if (!type) return std::nullopt;
  GuestMessage message;
  switch (static_cast<GuestType>(*type)) {
    case GuestType::kHello: {
      Hello hello;
      // The result is not looked at here: a token cut short makes done() false below, and the
      // message is dropped.
      in.bytes(hello.token.data(), hello.token.size());
      message = hello;
      break;
    }
    case GuestType::kKeyDown: {
      KeyDown down;
      uint8_t flags = 0;
      PcKey release;
      if (!readKey(in, down.key) || !in.u8(flags) || !readKey(in, release)) return std::nullopt;
      // An unknown flag is refused rather than ignored, so a new flag needs a new protocol
      // version.
      if ((flags & ~(kRepeatFlag | kReleaseFlag | kHeldFlag)) != 0) return std::nullopt;
      // One way to say "no release key": its bytes are zero.
      if (!(flags & kReleaseFlag) && release != PcKey{}) return std::nullopt;
      down.repeat = (flags & kRepeatFlag) != 0;
      down.held = (flags & kHeldFlag) != 0;
      if (flags & kReleaseFlag) down.release = release;
      message = down;
      break;
    }
    case GuestType::kKeyUp: {
      KeyUp up;
      readKey(in, up.key);
      message = up;
      break;
    }
    case GuestType::kPing: {
      Ping ping;
      in.u32(ping.stamp);
      message = ping;
      break;
    }
    default:
      return std::nullopt;
  }
  // Catches both the failed reads passed over above and bytes left after the last field.
  if (!in.done()) return std::nullopt;
  return message;
}

Bytes encode(const HostMessage& message) {
  Bytes out;
  if (const auto* welcome = std::get_if<Welcome>(&message)) {
    out = begin(static_cast<uint8_t>(HostType::kWelcome));
    out.push_back(static_cast<uint8_t>(welcome->role));
    out.insert(out.end(), welcome->reconnect.begin(), welcome->reconnect.end());
  } else if (const auto* tiles = std::get_if<Tiles>(&message)) {
    // Through a screen, so that each tile takes its shortest form.
    std::vector<uint8_t> screen(640 * 480);
    std::vector<uint16_t> indices;
    for (const Tile& tile : tiles->tiles) {
      drawTile(tile, screen.data());
      indices.push_back(tile.index);
    }
    encodeTiles(screen.data(), indices, out);
  } else if (const auto* tone = std::get_if<Tone>(&message)) {
    out = begin(static_cast<uint8_t>(HostType::kTone));
    put32(out, tone->at_ms);
    put16(out, tone->freq_hz);
  } else if (const auto* screen = std::get_if<Screen>(&message)) {
    out = begin(static_cast<uint8_t>(HostType::kScreen));
    out.push_back(static_cast<uint8_t>(screen->kind));
  } else if (const auto* closing = std::get_if<Closing>(&message)) {
    out = begin(static_cast<uint8_t>(HostType::kClosing));
    // The limit counts bytes, not characters. Longer text is cut to it, as the decoder would
    // refuse the whole message.
    const std::size_t length = std::min(closing->text.size(), kLargestClosingText);
    out.insert(out.end(), closing->text.begin(),
               closing->text.begin() + static_cast<std::ptrdiff_t>(length));
  } else if (const auto* pong = std::get_if<Pong>(&message)) {
    out = begin(static_cast<uint8_t>(HostType::kPong));
    put32(out, pong->stamp);
  }
  return out;
}

std::optional<HostMessage> decodeHostMessage(std::span<const uint8_t> bytes) {
  if (bytes.size() > kLargestHostMessage) return std::nullopt;
  Reader in(bytes);
  const auto type = typeOf(in);
  if (!type) return std::nullopt;
  HostMessage message;
  switch (static_cast<HostType>(*type)) {
    case HostType::kWelcome: {
      Welcome welcome;
      uint8_t role = 0;
      if (!in.u8(role) || (role != static_cast<uint8_t>(Role::kPlayer) &&
                           role != static_cast<uint8_t>(Role::kWatcher))) {
        return std::nullopt;
      }
      welcome.role = static_cast<Role>(role);
      in.bytes(welcome.reconnect.data(), welcome.reconnect.size());
      message = welcome;
      break;
    }
    case HostType::kTiles: {
      uint16_t count = 0;
      // Checked before the resize, so the count cannot ask for more than one screen of tiles. A
      // count of 0 is a valid message that changes nothing.
      if (!in.u16(count) || count > kTileCount) return std::nullopt;
      Tiles tiles;
      tiles.tiles.resize(count);
      std::bitset<kTileCount> seen;
      for (Tile& tile : tiles.tiles) {
        // Each tile once: a message says where the screen is now.
        if (!readTile(in, tile) || seen.test(tile.index)) return std::nullopt;
        seen.set(tile.index);
      }
      message = std::move(tiles);
      break;
    }
    case HostType::kTone: {
      Tone tone;
      // A tone is exactly 8 bytes with its header; done() finds a failure of either read.
      in.u32(tone.at_ms);
      in.u16(tone.freq_hz);
      message = tone;
      break;
    }
    case HostType::kScreen: {
      uint8_t kind = 0;
      if (!in.u8(kind) || kind > kLastScreenKind) return std::nullopt;
      message = Screen{static_cast<ScreenKind>(kind)};
      break;
    }
    case HostType::kClosing: {
      // The text has no length field: it runs to the end of the message. It is copied below, since
      // the span points into the caller's bytes.
      const auto text = in.rest();
      if (text.size() > kLargestClosingText) return std::nullopt;
      message = Closing{std::string(text.begin(), text.end())};
      break;
    }
    case HostType::kPong: {
      Pong pong;
      in.u32(pong.stamp);
      message = pong;
      break;
    }
    default:
      return std::nullopt;
  }
  if (!in.done()) return std::nullopt;
  return message;
}

// Replaces what out held. The screen must have all 640 x 480 bytes and the indices must be below
// kTileCount; neither is checked.
void encodeTiles(const uint8_t* screen, std::span<const uint16_t> indices, Bytes& out) {
  out = begin(static_cast<uint8_t>(HostType::kTiles));
  put16(out, static_cast<uint16_t>(indices.size()));
  for (const uint16_t index : indices) putTile(screen, index, out);
}

// The reverse of the copy in putTile: tile 85 starts at byte 32 * 640 + 80 = 20560, and each
// further row lies 640 bytes on. The index must be below kTileCount.
void drawTile(const Tile& tile, uint8_t* screen) {
  const int left = tile.index % kTileColumns * kTileSide;
  const int top = tile.index / kTileColumns * kTileSide;
  for (int row = 0; row < kTileSide; ++row) {
    std::memcpy(screen + (top + row) * 640 + left, tile.pixels.data() + row * kTileSide, kTileSide);
  }
}

}  // namespace quorvalent::net
