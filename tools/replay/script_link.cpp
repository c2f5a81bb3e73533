/*
 * Turns a key script into text a link can carry and back. linkScript puts the seed first and drops
 * comment and blank lines, and scriptSeed finds that seed again by reading line by line. The
 * base64url pair knows nothing of scripts: it moves bits through a small accumulator, eight in and
 * six out or the reverse, and the decoder answers nullopt for input it refuses.
 */
#include "tools/replay/script_link.h"

#include <array>
#include <charconv>

namespace quorvalent::replay {
namespace {

// A character's index is its six-bit value; sextet() is the inverse, so the two must change
// together.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '-') return 62;
  if (c == '_') return 63;
  return -1;
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string encodeBase64Url(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  uint32_t bits = 0;
  int count = 0;
  for (char c : bytes) {
    // Old bits fall off the top of the unsigned value harmlessly, as at most 12 are pending. The
    // single byte 0x4D gives 19 ('T') and leaves two bits, which line up as 16 ('Q').
    bits = bits << 8 | static_cast<uint8_t>(c);
    count += 8;
    while (count >= 6) {
      count -= 6;
      out += kAlphabet[bits >> count & 63];
    }
  }
  if (count > 0) out += kAlphabet[bits << (6 - count) & 63];
  return out;
}

std::optional<std::string> decodeBase64Url(std::string_view text, std::size_t max_bytes) {
  std::size_t padding = 0;
  // A third '=' stays in the text and is refused by sextet().
  while (!text.empty() && text.back() == '=' && padding < 2) {
    text.remove_suffix(1);
    ++padding;
  }
  // One character left over carries no whole byte; padding must fill the
  // last group of four exactly.
  if (text.size() % 4 == 1) return std::nullopt;
  if (padding != 0 && (text.size() + padding) % 4 != 0) return std::nullopt;
  // The exact decoded size, checked before anything is allocated: 6 characters give 3 + 1 = 4
  // bytes.
  if (text.size() / 4 * 3 + (text.size() % 4 == 0 ? 0 : text.size() % 4 - 1) > max_bytes) {
    return std::nullopt;
  }
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    bits = bits << 6 | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>(bits >> count & 0xFF);
    }
  }
  // The bits past the last byte are zero in every encoder's output; one
  // that is not is a damaged link.
  if ((bits & ((1u << count) - 1)) != 0) return std::nullopt;
  return out;
}

std::optional<uint64_t> scriptSeed(std::string_view text) {
  static constexpr std::string_view kStart = "# seed: ";
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // Without the npos case, npos + 1 would wrap to 0 and the last line would repeat forever.
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(kStart)) continue;
    const std::string_view digits = line.substr(kStart.size());
    uint64_t seed = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
    // A number past 64 bits fails through ec, and the search goes on to later lines.
    if (allDigits(digits) && ec == std::errc() && end == digits.data() + digits.size()) return seed;
  }
  return std::nullopt;
}

std::string linkScript(std::string_view text, uint64_t seed) {
  std::string out = "# seed: ";
  out += std::to_string(seed);
  out += '\n';
  // Left in place, the mark would hide a '#' that opens the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t first = line.find_first_not_of(" \t");
    // This also drops any older seed line, so the seed passed in wins.
    if (first == std::string_view::npos || line[first] == '#') continue;
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace quorvalent::replay
