/*
 * Writes the bytes unchanged and flushes at once, so buffered output's failures show in the
 * result.
 */
#include "platform/os/console_text.h"

namespace quorvalent {

bool writeText(std::FILE* stream, std::string_view utf8) {
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() &&
         std::fflush(stream) == 0;
}

}  // namespace quorvalent
