// Emscripten's sys/random.h uses size_t without declaring it.
#include <cstddef>
// clang-format off
#include <sys/random.h>
// clang-format on

#include "platform/net/token.h"

namespace quorvalent::net {

bool randomToken(Token& token) {
  return getentropy(token.data(), token.size()) == 0;
}

}  // namespace quorvalent::net
