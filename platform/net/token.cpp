/*
 * Writes tokens as hex text, reads them back and compares them. The high half of a byte comes
 * first in both directions, so 0x3F is "3f" and parses to the same byte.
 */
#include "platform/net/token.h"

namespace quorvalent::net {

std::string tokenText(const Token& token) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const uint8_t byte : token) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::optional<Token> parseToken(std::string_view text) {
  // With the length settled here, the loop below cannot read past the text.
  if (text.size() != 2 * kTokenBytes) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Zero is a real digit, so a bad character needs a negative value.
    return -1;
  };
  Token token;
  for (std::size_t i = 0; i < kTokenBytes; ++i) {
    const int high = digit(text[2 * i]);
    const int low = digit(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    token[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return token;
}

bool sameToken(const Token& a, const Token& b) {
  // Every byte looked at, the differences gathered without a branch.
  volatile uint8_t difference = 0;
  // XOR leaves a bit where the bytes differ and OR keeps it. The volatile makes each step a real
  // read and write, so the loop cannot be cut short.
  for (std::size_t i = 0; i < kTokenBytes; ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace quorvalent::net
