/*
 * Checks whether standard error is a terminal, and reports a failed start in a message box that
 * has no parent window.
 */
#include "platform/sdl/error_box.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "platform/base/backend.h"

namespace quorvalent {

bool standardErrorIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

bool showStartFailureBox(std::string_view text) {
  const std::string title = std::string(kGameName) + " cannot start";
  // A string_view need not end in a null, which SDL's C strings do.
  const std::string message(text);
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) ==
         0;
}

}  // namespace quorvalent
