/*
 * Walks the bytes one decoded UTF-8 sequence at a time, copying printable sequences whole and
 * writing the others byte by byte in hex.
 */
#include "platform/base/printable.h"

#include "platform/base/utf8.h"

namespace quorvalent {

std::string printable(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t cp = 0;
    std::size_t length = decodeUtf8(bytes, pos, cp);
    const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
    if (length != 0 && !control) {
      out.append(bytes, pos, length);
    } else {
      // A malformed byte is escaped alone and decoding resumes at the next; U+0085, well-formed
      // but a control, becomes \xC2\x85.
      if (length == 0) length = 1;
      for (std::size_t i = pos; i < pos + length; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out += "\\x";
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
      }
    }
    pos += length;
  }
  return out;
}

}  // namespace quorvalent
