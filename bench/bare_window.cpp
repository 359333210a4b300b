// The yardstick for start-up and memory: a window of the game's size that shows one black frame.

#include <SDL.h>

#include "figures.h"

int main() {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window = SDL_CreateWindow("", 0, 0, 1024, 768, 0);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (!renderer) return 1;
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  bench::report_first_frame();
  bench::report_peak_memory("peak_MiB");
  SDL_Quit();
}
