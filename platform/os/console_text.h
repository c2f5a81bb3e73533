#pragma once

#include <cstdio>
#include <string_view>

namespace quorvalent {

// Writes UTF-8 text to standard output or standard error and flushes it;
// false when it could not be written. POSIX systems write the bytes
// (posix/console_text.cpp); Windows writes them as they are when redirected,
// and as characters on a console, so that "Пётр" reads right whatever the
// console's code page (windows/console_text.cpp).
bool writeText(std::FILE* stream, std::string_view utf8);

}  // namespace quorvalent
