// A fixed number of default frames and nothing else, for counting the
// frame's instructions rather than timing it: two runs under callgrind,
// of 3,000 and 1,000 frames, differ by 2,000 frames and none of the start.
//   frame_count [FRAMES]   (default 1,000)
//   valgrind --tool=callgrind ./build/bench/frame_count 3000
#include <cstdio>
#include <cstdlib>

#include "bench/frame_cost.h"

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000;
  scope::ScopeState S;
  static pc::Graph G;
  pc::Keyboard K;
  int16_t gd = pc::VGA, gm = pc::VGAMED;
  G.INITGRAPH(gd, gm, "");
  unsigned checksum = 0;
  for (long i = 0; i < frames; ++i) {
    bench::timed_frame(S, G, K);
    checksum += G.page(S.PAGE).pixels[pc::pixel_offset(419, 74)];
  }
  std::printf("%ld frames (checksum %u)\n", frames, checksum);
  return 0;
}
