// The frame's cost natively and in WebAssembly under node, where Google
// Benchmark is not to be had (bench/frame_cost.h; the page measures the same).
//   frame_timing [worst]
#include <cstdio>
#include <cstring>

#include "bench/frame_cost.h"

int main(int argc, char** argv) {
  const bool worst = argc > 1 && std::strcmp(argv[1], "worst") == 0;
  const bench::FrameCost cost = bench::frame_cost(worst);
  std::printf("%s frame: median %.2f us (%d runs of %d frames; checksum %u)\n",
              worst ? "worst" : "default", cost.median_us, bench::FRAME_COST_RUNS,
              bench::FRAME_COST_FRAMES, cost.checksum);
  return 0;
}
