// rand_s is the C runtime's call of the system's secure generator.
#define _CRT_RAND_S
#include <stdlib.h>

#include "platform/os/secure_random.h"

namespace quorvalent {

bool secureRandomBytes(unsigned char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; i += 4) {
    unsigned int value = 0;
    if (rand_s(&value) != 0) return false;
    for (std::size_t j = 0; j < 4 && i + j < size; ++j) {
      bytes[i + j] = static_cast<unsigned char>(value >> (8 * j));
    }
  }
  return true;
}

}  // namespace quorvalent
