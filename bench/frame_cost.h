// The frame's cost with nothing but the standard library, so that the same
// measurement runs natively, in WebAssembly under node, and in the page:
// the median of 15 runs of 20,000 frames each, on the default settings or
// the worst (FS 1, FREQ 2^24, gains 2^27, as BM_FrameWorst).
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "pc/graphics/graph.h"
#include "pc/keyboard/keyboard.h"
#include "scope/main_program.h"

namespace bench {

struct FrameCost {
  double median_us;
  unsigned checksum;  // a pixel of every frame, so that none is optimized away
};

inline constexpr int FRAME_COST_FRAMES = 20000, FRAME_COST_RUNS = 15;

// The frame, called through a pointer that neither the compiler nor the
// WebAssembly optimizer sees through, so that each frame is a call of its
// own, as in the page, whose frames the browser's animation frames call one
// by one. A WebAssembly engine runs a function in its optimized code from
// the calls after the function turned hot, never within the call that is
// running: a measurement inlined into one long call would time the engine's
// baseline code.
inline void (*volatile const timed_frame)(scope::ScopeState&, pc::Graph&,
                                          pc::Keyboard&) = scope::FRAME;

// The frames of the measurement, on the default settings or the worst.
struct FrameRun {
  scope::ScopeState S;
  pc::Keyboard K;
  pc::Graph& G;
  explicit FrameRun(bool worst) : G(graph()) {
    if (worst) {
      S.FS = 1;
      S.FREQ = std::ldexp(1.0f, 24);
      S.SX = S.SY = std::ldexp(1.0f, 27);
    }
    int16_t gd = pc::VGA, gm = pc::VGAMED;
    G.INITGRAPH(gd, gm, "");
  }
  unsigned frames(int count) {
    unsigned checksum = 0;
    for (int i = 0; i < count; ++i) {
      timed_frame(S, G, K);
      checksum += G.page(S.PAGE).pixels[pc::pixel_offset(419, 74)];
    }
    return checksum;
  }
  static pc::Graph& graph() {
    static pc::Graph G;
    return G;
  }
};

inline FrameCost frame_cost(bool worst) {
  FrameRun run(worst);
  std::vector<double> ns;
  unsigned checksum = 0;
  for (int r = 0; r < FRAME_COST_RUNS; ++r) {
    const auto start = std::chrono::steady_clock::now();
    checksum += run.frames(FRAME_COST_FRAMES);
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    ns.push_back(took.count() / FRAME_COST_FRAMES);
  }
  std::sort(ns.begin(), ns.end());
  return {ns[FRAME_COST_RUNS / 2] / 1000, checksum};
}

}  // namespace bench
