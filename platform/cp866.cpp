// Placeholder until the generated table lands: ASCII only.
#include "platform/cp866.h"

namespace quorvalent {

char32_t cp866ToUnicode(uint8_t byte) { return byte; }
int unicodeToCp866(char32_t code_point) { return code_point < 128 ? static_cast<int>(code_point) : -1; }
std::string utf8FromCp866(std::string_view cp866) { return std::string(cp866); }
std::string cp866FromUtf8(std::string_view utf8) { return std::string(utf8); }

}  // namespace quorvalent
