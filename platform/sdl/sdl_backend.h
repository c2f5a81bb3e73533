#pragma once

#include <memory>

#include "platform/backend.h"

namespace quorvalent {

// The backend for players: a real window, keyboard and speaker through SDL2.
// SDL's own types stay behind this header.
std::unique_ptr<Backend> makeSdlBackend();

}  // namespace quorvalent
