// The floor the process benchmark measures the game against: the least an
// SDL2 program can do that keeps a 640x480 window up on the same path the
// game takes (the window surface, X11 shared memory), waits for events with
// a time limit and redraws one small rectangle at each wake-up.
//
//     floor_program [WAIT_MS [X Y [SCALE]]]   WAIT_MS: 500 (the game's frame)
//     unless given, -1 to wait for events only (as the game's menu does); X Y:
//     where the window goes (the benchmark puts it beside the game's, off its
//     pixels); SCALE: 2 for a 1280x960 window, as the game's at 2x
#define SDL_MAIN_HANDLED  // a plain main, on every system
#include <SDL.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const int wait_ms = argc > 1 ? std::atoi(argv[1]) : 500;
  const int x = argc > 3 ? std::atoi(argv[2]) : SDL_WINDOWPOS_UNDEFINED;
  const int y = argc > 3 ? std::atoi(argv[3]) : SDL_WINDOWPOS_UNDEFINED;
  const int scale = argc > 4 && std::atoi(argv[4]) > 1 ? std::atoi(argv[4]) : 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // X11 shared memory, no GL
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("floor", x, y, 640 * scale, 480 * scale, 0);
  SDL_Surface* surface = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
  if (surface == nullptr) return 1;
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  SDL_UpdateWindowSurface(window);
  SDL_Rect rect{0, 0, 8, 8};
  Uint8 shade = 0;
  for (;;) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, wait_ms) != 0) {
      if (event.type == SDL_QUIT) break;
      if (event.type == SDL_WINDOWEVENT) surface = SDL_GetWindowSurface(window);
    }
    shade = static_cast<Uint8>(shade + 40);
    SDL_FillRect(surface, &rect, SDL_MapRGB(surface->format, shade, shade, shade));
    SDL_UpdateWindowSurfaceRects(window, &rect, 1);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
