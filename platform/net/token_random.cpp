/*
 * Fills the whole token with system random bytes and passes failure on.
 */
#include "platform/net/token.h"
#include "platform/os/secure_random.h"

namespace quorvalent::net {

bool randomToken(Token& token) {
  return secureRandomBytes(token.data(), token.size());
}

}  // namespace quorvalent::net
