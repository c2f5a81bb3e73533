// Emscripten's sys/random.h uses size_t without declaring it.
#include <cstddef>
// clang-format off
#include <sys/random.h>
// clang-format on

#include <algorithm>

#include "platform/os/secure_random.h"

namespace quorvalent {

bool secureRandomBytes(unsigned char* bytes, std::size_t size) {
  // getentropy gives at most 256 bytes a call.
  constexpr std::size_t kMostAtOnce = 256;
  for (std::size_t done = 0; done < size; done += kMostAtOnce) {
    if (getentropy(bytes + done, std::min(kMostAtOnce, size - done)) != 0) return false;
  }
  return true;
}

}  // namespace quorvalent
