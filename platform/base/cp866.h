#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/utf8.h"

namespace quorvalent {

// Code page 866, the game's character set, against Unicode.
char32_t cp866ToUnicode(uint8_t byte);
// -1 when code page 866 has no such character.
int unicodeToCp866(char32_t code_point);

std::string utf8FromCp866(std::string_view cp866);
// Characters code page 866 lacks are dropped.
std::string cp866FromUtf8(std::string_view utf8);

}  // namespace quorvalent
