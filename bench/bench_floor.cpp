// The frame against its floor: the least a frame of the default figure could
// cost on these pages. The floor draws the same 36 lines with a step that has
// no branch (a fixed-point walk, not the program's line rule) and puts back
// only the blocks they drew in before the next (each listed where the line
// enters it, so a few twice); with the points, it also
// works out the 37 points' Y channel as the program does (the X channel's
// columns are kept from frame to frame, as the program keeps them).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/graphics/graph.h"
#include "pc/keyboard/keyboard.h"
#include "pc/numbers/ext.h"
#include "pc/numbers/sine.h"
#include "run/beam.h"
#include "scope/main_program.h"
#include "scope/trace.h"

namespace {

using pc::BLOCK_SHIFT;
using pc::BLOCKS;
using pc::PAGE_BYTES;
using pc::Single;

struct Floor {
  std::vector<uint8_t> page, clean;  // the page, and the same without its trace
  std::vector<pc::PathPoint> path;   // the frame's points
  std::vector<scope::ScopeState> states;
  scope::ScopeState S;
  std::vector<int> blocks = std::vector<int>(BLOCKS * 4);  // drawn in since the last clear
  size_t drawn = 0;

  std::vector<int64_t> reciprocal = std::vector<int64_t>(1024);

  Floor() {
    for (size_t n = 1; n < reciprocal.size(); ++n)
      reciprocal[n] = (int64_t{1} << 32) / static_cast<int64_t>(n);
    static run::Beam beam;
    static pc::Graph G(nullptr, &beam);
    pc::Keyboard K;
    int16_t gd = pc::VGA, gm = pc::VGAMED;
    G.INITGRAPH(gd, gm, "");
    for (int i = 0; i < 40; ++i) scope::FRAME(S, G, K);
    const pc::PageView shown = G.visual();
    page.assign(shown.pixels, shown.pixels + PAGE_BYTES);
    clean = page;
    for (uint8_t& p : clean) p = p == pc::LIGHTGREEN ? pc::BLACK : p;
    for (const pc::PathPoint& p : beam.shown()) path.push_back(p);
  }

  // Puts back the blocks the last lines drew in.
  void clear() {
    for (size_t k = 0; k < drawn; ++k) {
      const int b = blocks[k];
      std::memcpy(&page[static_cast<size_t>(b) << BLOCK_SHIFT],
                  &clean[static_cast<size_t>(b) << BLOCK_SHIFT], size_t{1} << BLOCK_SHIFT);
    }
    drawn = 0;
  }

  // A line in 16.16 fixed point, a pixel a step along its longer axis,
  // each block it touches listed once, without a branch.
  void line(int x0, int y0, int x1, int y1) {
    const int dx = x1 - x0, dy = y1 - y0;
    const int n = std::max(std::abs(dx), std::abs(dy));
    // 2^32 / n from a table: a division a line would cost the floor more than its pixels.
    const int64_t r = reciprocal[static_cast<size_t>(n)];
    const int sx = static_cast<int>(dx * r >> 16), sy = static_cast<int>(dy * r >> 16);
    int x = x0 * 65536 + 0x8000, y = y0 * 65536 + 0x8000;
    uint8_t* const pixels = page.data();
    int* const list = blocks.data();
    size_t count = drawn;
    int last = count > 0 ? list[count - 1] : -1;
    for (int k = 0; k <= n; ++k, x += sx, y += sy) {
      const int at = pc::pixel_offset(x >> 16, y >> 16);
      pixels[at] = pc::LIGHTGREEN;
      const int b = at >> BLOCK_SHIFT;
      list[count] = b;
      count += b != last;  // a block listed again later is put back twice
      last = b;
    }
    drawn = count;
  }

  void lines(const std::vector<pc::PathPoint>& points) {
    for (size_t i = 1; i < points.size(); ++i) {
      if (points[i].drawn) line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
  }
};

void BM_FrameFloor(benchmark::State& state) {
  Floor f;
  for (auto _ : state) {
    f.clear();
    f.lines(f.path);
    benchmark::DoNotOptimize(f.page.data());
    benchmark::ClobberMemory();
  }
  state.counters["blocks"] = static_cast<double>(f.drawn);
  int steps = 0;
  for (size_t i = 1; i < f.path.size(); ++i) {
    steps += 1 + std::max(std::abs(f.path[i].x - f.path[i - 1].x),
                          std::abs(f.path[i].y - f.path[i - 1].y));
  }
  state.counters["pixels"] = steps;
}
BENCHMARK(BM_FrameFloor);

// The same with the points' Y channel as the program works it out: the
// sweep's angles, the sine of each plus the phase, rounded through the gain.
void BM_FrameFloorWithPoints(benchmark::State& state) {
  Floor f;
  scope::ScopeState& S = f.S;
  std::vector<Single> t(f.path.size());
  for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<int16_t>(i * S.FS) * scope::DEG;
  std::vector<pc::PathPoint> points = f.path;
  for (auto _ : state) {
    f.clear();
    for (size_t i = 0; i < points.size(); ++i) {
      const Single y = scope::FY(t[i] * S.FREQ + S.PHASE);
      points[i].y = static_cast<int16_t>(int64_t{S.CENTERY} - pc::ROUND(S.SY * y));
    }
    f.lines(points);
    benchmark::DoNotOptimize(f.page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameFloorWithPoints);

}  // namespace
