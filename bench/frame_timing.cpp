// The frame's cost with nothing but the standard library, so that the same
// measurement runs natively and in WebAssembly (under node), where Google
// Benchmark is not to be had: the median of 15 runs of 20,000 frames each.
//   frame_timing [worst]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pc/graphics/graph.h"
#include "pc/keyboard/keyboard.h"
#include "scope/main_program.h"

int main(int argc, char** argv) {
  const bool worst = argc > 1 && std::strcmp(argv[1], "worst") == 0;
  scope::ScopeState S;
  if (worst) {  // as BM_FrameWorst: FS 1, FREQ 2^24, gains 2^27
    S.FS = 1;
    S.FREQ = std::ldexp(1.0f, 24);
    S.SX = S.SY = std::ldexp(1.0f, 27);
  }
  static pc::Graph G;
  pc::Keyboard K;
  int16_t gd = pc::VGA, gm = pc::VGAMED;
  G.INITGRAPH(gd, gm, "");
  constexpr int FRAMES = 20000, RUNS = 15;
  std::vector<double> ns;
  unsigned checksum = 0;
  for (int run = 0; run < RUNS; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < FRAMES; ++i) {
      scope::FRAME(S, G, K);
      checksum += G.page(S.PAGE).pixels[pc::pixel_offset(419, 74)];
    }
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    ns.push_back(took.count() / FRAMES);
  }
  std::sort(ns.begin(), ns.end());
  std::printf("%s frame: median %.2f us (%d runs of %d frames; checksum %u)\n",
              worst ? "worst" : "default", ns[RUNS / 2] / 1000, RUNS, FRAMES, checksum);
  return 0;
}
