// Frame costs on the in-memory device, against the physical limit of
// clearing one page with memset.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/graph.h"
#include "platform/keyboard.h"
#include "scope/graticule.h"
#include "scope/main_program.h"
#include "scope/trace.h"

namespace {

void BM_MemsetPage(benchmark::State& state) {
  std::vector<uint8_t> page(platform::PAGE_WIDTH * platform::PAGE_HEIGHT, 10);
  for (auto _ : state) {
    std::memset(page.data(), 0, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetPage);

// One frame without presentation: clear, trace, graticule and caption.
void run_frames(benchmark::State& state, scope::ScopeState S) {
  static platform::Graph G;  // the in-memory device
  int16_t gd = platform::VGA, gm = platform::VGAMED;
  G.INITGRAPH(gd, gm, "");
  for (auto _ : state) {
    S.PAGE ^= 1;
    G.SETACTIVEPAGE(S.PAGE);
    G.CLEARDEVICE();
    scope::DRAW_TRACE(S, G);
    scope::DRAW_GRATICULE(S, G);
    S.PHASE = static_cast<float>(static_cast<long double>(S.PHASE) + S.SPEED);
    benchmark::DoNotOptimize(G.page(S.PAGE).pixels);
    benchmark::ClobberMemory();
  }
}

void BM_Frame(benchmark::State& state) {
  run_frames(state, scope::ScopeState{});
}
BENCHMARK(BM_Frame);

// FS = 1, FREQ = 2^24 and both gains at 2^27: the coordinates wrap round the
// 16-bit range and most of the 361 lines lie far off the screen.
void BM_FrameWorst(benchmark::State& state) {
  scope::ScopeState S;
  S.FS = 1;
  S.FREQ = std::ldexp(1.0f, 24);
  S.SX = S.SY = std::ldexp(1.0f, 27);
  run_frames(state, S);
}
BENCHMARK(BM_FrameWorst);

}  // namespace

BENCHMARK_MAIN();
