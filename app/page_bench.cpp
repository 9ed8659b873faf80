// The page's measure of the frame's cost, the same as bench/frame_timing's
// (what `ondrivex.frameCost()` calls; see docs/performance.md).
#include <emscripten.h>

#include "bench/frame_cost.h"

extern "C" EMSCRIPTEN_KEEPALIVE double ondrivex_frame_cost(int worst) {
  return bench::frame_cost(worst != 0).median_us;
}
