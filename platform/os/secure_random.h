#pragma once

#include <cstddef>

namespace quorvalent {

// Fills bytes from the system's own source of secure randomness; false when
// it has none to give.
bool secureRandomBytes(unsigned char* bytes, std::size_t size);

}  // namespace quorvalent
