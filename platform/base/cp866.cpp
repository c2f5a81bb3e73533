// Code page 866 against Unicode, from the table generated with the fonts.
#include "platform/base/cp866.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/base/utf8.h"
#include "platform/fonts/font_data.h"

namespace quorvalent {
namespace {

constexpr char32_t kHouse = 0x2302;

// The upper half of the code page, sorted by code point.
using ReverseTable = std::array<std::pair<char32_t, uint8_t>, 128>;

const ReverseTable& reverseTable() {
  static const ReverseTable table = [] {
    ReverseTable t;
    for (int i = 0; i < 128; ++i) {
      t[i] = {kCp866Unicode[128 + i], static_cast<uint8_t>(128 + i)};
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  return table;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

char32_t cp866ToUnicode(uint8_t byte) {
  return kCp866Unicode[byte];
}

int unicodeToCp866(char32_t code_point) {
  // ASCII and its controls stand for themselves (Ctrl+Backspace gives 127);
  // the house sign is how byte 127 is shown.
  if (code_point < 0x80) return static_cast<int>(code_point);
  if (code_point == kHouse) return 0x7F;
  const ReverseTable& table = reverseTable();
  auto it = std::lower_bound(table.begin(), table.end(), code_point,
                             [](const auto& entry, char32_t cp) { return entry.first < cp; });
  if (it == table.end() || it->first != code_point) return -1;
  return it->second;
}

std::string utf8FromCp866(std::string_view cp866) {
  std::string out;
  out.reserve(cp866.size() * 2);
  for (char c : cp866) appendUtf8(out, cp866ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::string cp866FromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    char32_t cp = 0;
    std::size_t length = decodeUtf8(utf8, pos, cp);
    if (length == 0) {
      ++pos;  // an invalid byte is dropped, and decoding resumes after it
      continue;
    }
    pos += length;
    int byte = unicodeToCp866(cp);
    if (byte >= 0) out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace quorvalent
