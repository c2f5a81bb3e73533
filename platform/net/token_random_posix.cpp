#include <sys/random.h>

#include "platform/net/token.h"

namespace quorvalent::net {

bool randomToken(Token& token) {
  return getentropy(token.data(), token.size()) == 0;
}

}  // namespace quorvalent::net
