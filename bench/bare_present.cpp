// The floor of what any window of this size costs: a bare SDL2 program that
// uploads one 640 x 350 texture and presents it, scaled to a 4:3 window, at
// 70 Hz. Compare its CPU use with the scope's window, side by side.
//   bare_present [SECONDS] [WIDTH HEIGHT]
#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  const int w = argc > 3 ? std::atoi(argv[2]) : 1280;
  const int h = argc > 3 ? std::atoi(argv[3]) : 960;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_Window* window =
      SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, 640, 350)
                                  : nullptr;
  if (texture == nullptr) return 1;
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  std::vector<uint32_t> pixels(640 * 350, 0xFF000000u);
  const auto period = std::chrono::nanoseconds(1'000'000'000 / 70);
  auto next = std::chrono::steady_clock::now();
  const long frames = static_cast<long>(seconds * 70);
  for (long f = 0; f < frames; ++f) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    pixels[static_cast<size_t>(f * 7919) % pixels.size()] ^= 0x0055FF55u;  // a changing picture
    SDL_UpdateTexture(texture, nullptr, pixels.data(), 640 * 4);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
    next += period;
    std::this_thread::sleep_until(next);
  }
  SDL_Quit();
  return 0;
}
