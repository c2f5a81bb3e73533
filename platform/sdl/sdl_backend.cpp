// Placeholder until the SDL backend lands.
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>

#include "platform/headless/headless_backend.h"

namespace quorvalent {

std::unique_ptr<Backend> makeSdlBackend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace quorvalent
