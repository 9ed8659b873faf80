// The frame's cost natively and in WebAssembly under node, where Google
// Benchmark is not to be had (bench/frame_cost.h; the page measures the same).
//   frame_timing [default|worst]          the median time of a frame
//   frame_timing [default|worst] FRAMES   only the frames, untimed: for counting
//                                         their instructions (scripts/frame-count.sh)
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/frame_cost.h"

int main(int argc, char** argv) {
  int arg = 1;
  const bool worst = arg < argc && std::strcmp(argv[arg], "worst") == 0;
  if (worst || (arg < argc && std::strcmp(argv[arg], "default") == 0)) ++arg;
  if (arg < argc) {
    char* end = nullptr;
    const long frames = std::strtol(argv[arg], &end, 10);
    if (*end != '\0' || frames < 1 || frames > 1000000) {
      std::fprintf(stderr,
                   "frame_timing: '%s' is neither default, worst nor a number of frames from 1 "
                   "to 1000000\n",
                   argv[arg]);
      return 2;
    }
    bench::FrameRun run(worst);
    std::printf("%d frames (checksum %u)\n", static_cast<int>(frames),
                run.frames(static_cast<int>(frames)));
    return 0;
  }
  const bench::FrameCost cost = bench::frame_cost(worst);
  std::printf("%s frame: median %.2f us (%d runs of %d frames; checksum %u)\n",
              worst ? "worst" : "default", cost.median_us, bench::FRAME_COST_RUNS,
              bench::FRAME_COST_FRAMES, cost.checksum);
  return 0;
}
