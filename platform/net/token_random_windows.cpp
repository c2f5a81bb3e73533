// rand_s is the C runtime's call of the system's secure generator.
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/net/token.h"

namespace quorvalent::net {

bool randomToken(Token& token) {
  for (std::size_t i = 0; i < token.size(); i += 4) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return false;
    for (std::size_t j = 0; j < 4 && i + j < token.size(); ++j) {
      token[i + j] = static_cast<uint8_t>(value >> (8 * j));
    }
  }
  return true;
}

}  // namespace quorvalent::net
