// The cost of a PNG frame (`--record DIR`, `--screenshot`): the default
// figure's page written as a file, exact and as shown, on a memory file
// system where there is one, so that the disk does not count.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "output/png.h"
#include "pc/graphics/graph.h"
#include "pc/keyboard/keyboard.h"
#include "scope/main_program.h"

namespace {

// The page after 40 frames of the default figure.
const pc::Graph& default_figure() {
  static pc::Graph G;
  static bool drawn = false;
  if (!drawn) {
    scope::ScopeState S;
    pc::Keyboard K;
    int16_t gd = pc::VGA, gm = pc::VGAMED;
    G.INITGRAPH(gd, gm, "");
    for (int i = 0; i < 40; ++i) scope::FRAME(S, G, K);
    drawn = true;
  }
  return G;
}

std::string scratch_path() {
  const std::filesystem::path shm = "/dev/shm";
  const std::filesystem::path dir =
      std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
  return (dir / "ondrivex-bench-frame.png").string();
}

void write_frames(benchmark::State& state, output::Shape shape) {
  const pc::Graph& G = default_figure();
  const std::string path = scratch_path();
  std::string error;
  for (auto _ : state) {
    if (!output::write_png(path, G.visual(), error, shape)) state.SkipWithError(error.c_str());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}

void BM_PngFrame(benchmark::State& state) { write_frames(state, output::Shape::page); }
BENCHMARK(BM_PngFrame);

void BM_PngFrameAsShown(benchmark::State& state) { write_frames(state, output::Shape::shown); }
BENCHMARK(BM_PngFrameAsShown);

}  // namespace
