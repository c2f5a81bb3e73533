#pragma once

#include <SDL.h>

#include <string>

namespace quorvalent {

// "what: " and SDL's reason.
inline std::string sdlError(const char* what) {
  std::string message = what;
  message += ": ";
  message += SDL_GetError();
  return message;
}

}  // namespace quorvalent
