#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorvalent {

// A byte string of at most N code-page-866 bytes, kept in place so that
// nothing is allocated while the game runs.
template <std::size_t N>
class FixedText {
 public:
  constexpr FixedText() = default;
  constexpr explicit FixedText(std::string_view text) { assign(text); }

  // Keeps the first N bytes of text.
  constexpr void assign(std::string_view text) {
    length_ = text.size() < N ? text.size() : N;
    for (std::size_t i = 0; i < length_; ++i) bytes_[i] = text[i];
  }
  constexpr bool push_back(char byte) {
    if (length_ == N) return false;
    bytes_[length_++] = byte;
    return true;
  }
  constexpr void pop_back() {
    if (length_ > 0) --length_;
  }
  constexpr void clear() { length_ = 0; }

  constexpr std::string_view view() const { return {bytes_.data(), length_}; }
  constexpr std::size_t size() const { return length_; }
  constexpr bool empty() const { return length_ == 0; }
  static constexpr std::size_t capacity() { return N; }
  constexpr char operator[](std::size_t i) const { return bytes_[i]; }

  friend constexpr bool operator==(const FixedText& a, const FixedText& b) {
    return a.view() == b.view();
  }

 private:
  std::array<char, N> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace quorvalent
