// Frame costs on the in-memory device, against the physical limit of
// clearing one page with memset.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "displays/page_rgba.h"
#include "displays/terminal/cell_screen.h"
#include "displays/terminal/pixel_screen.h"
#include "displays/terminal/term_caps.h"
#include "light/beam_picture.h"
#include "pc/graphics/graph.h"
#include "pc/keyboard/keyboard.h"
#include "run/beam.h"
#include "scope/main_program.h"
#include "sound/signal.h"

namespace {

void BM_MemsetPage(benchmark::State& state) {
  std::vector<uint8_t> page(pc::PAGE_WIDTH * pc::PAGE_HEIGHT, 10);
  for (auto _ : state) {
    std::memset(page.data(), 0, page.size());
    benchmark::DoNotOptimize(page.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetPage);

// One frame of the loop on the in-memory device, which presents nothing:
// clear, trace, graticule and caption (no key waits), the beam kept as a
// run keeps it.
void run_frames(benchmark::State& state, scope::ScopeState S) {
  static run::Beam beam;
  static pc::Graph G(nullptr, &beam);
  pc::Keyboard K;
  int16_t gd = pc::VGA, gm = pc::VGAMED;
  G.INITGRAPH(gd, gm, "");
  for (auto _ : state) {
    scope::FRAME(S, G, K);
    benchmark::DoNotOptimize(G.page(S.PAGE).pixels);
    benchmark::ClobberMemory();
  }
  // The blocks the last frame drew in, of the page's pc::BLOCKS: what its clear rewrites.
  int used = 0;
  for (const uint8_t b : *G.visual().used) used += b;
  state.counters["blocks"] = used;
}

void BM_Frame(benchmark::State& state) { run_frames(state, scope::ScopeState{}); }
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

// Two consecutive frames of the turning figure, on the two pages of a device:
// showing them in turn changes as much as the figure turning does.
struct TwoFrames {
  pc::Graph G;
  TwoFrames() {
    int16_t gd = pc::VGA, gm = pc::VGAMED;
    G.INITGRAPH(gd, gm, "");
    scope::ScopeState S;
    pc::Keyboard K;
    S.PHASE = 1.0f;
    scope::FRAME(S, G, K);  // page 1
    scope::FRAME(S, G, K);  // page 0
  }
};

// The visual page converted to the window's 32-bit pixels, frame after frame.
void BM_PageToRGBA(benchmark::State& state) {
  static TwoFrames frames;
  displays::PageToRgba rgba;
  uint16_t page = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rgba.update(frames.G.page(page)));
    page ^= 1;
  }
}
BENCHMARK(BM_PageToRGBA);

// The two pages in turn through `screen` after a first, whole picture: what
// a terminal is sent for a changed page; bytes per picture as a counter.
template <class Screen, class Frames>
void encode_turns(benchmark::State& state, const Frames& frames, Screen& screen) {
  std::string out;
  screen.encode(frames.G.page(1), out);  // the first, whole picture
  uint64_t bytes = 0;
  uint16_t page = 0;
  for (auto _ : state) {
    out.clear();
    screen.encode(frames.G.page(page), out);
    bytes += out.size();
    page ^= 1;
  }
  state.counters["bytes_per_picture"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}

// A changed page encoded for a terminal; bytes written per picture as a counter.
void BM_TerminalFrame(benchmark::State& state) {
  static TwoFrames frames;
  displays::TermCaps caps;
  std::string note, why;
  displays::read_term_caps("xterm-256color", caps, note, why);
  displays::CellScreen screen(caps, {displays::Symbols::BRAILLE, displays::Colors::DIRECT});
  screen.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  encode_turns(state, frames, screen);
}
BENCHMARK(BM_TerminalFrame)->Args({200, 60})->Args({80, 24});

// A changed page encoded as an image (0: sixel, 1: kitty) of the given
// width at 4:3, on a terminal of 10 x 20 pixel cells; bytes per picture as a
// counter.
void BM_ImageFrame(benchmark::State& state) {
  static TwoFrames frames;
  displays::TermCaps caps;
  std::string note, why;
  displays::read_term_caps("xterm-256color", caps, note, why);
  const auto protocol = state.range(0) == 0 ? displays::Symbols::SIXEL : displays::Symbols::KITTY;
  displays::PixelScreen screen(caps, protocol);
  const int width = static_cast<int>(state.range(1)), height = width * 3 / 4;
  screen.limit(width, height);
  screen.resize(width / 10, height / 20 + 1, width, height + 20);
  encode_turns(state, frames, screen);
}
BENCHMARK(BM_ImageFrame)
    ->ArgNames({"kitty", "width"})
    ->Args({0, 2560})
    ->Args({1, 2560})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Unit(benchmark::kMillisecond);

// What the default frame's sines would cost as the library's extended sine
// rounded to Single, which gives the same values: its 37 points' two
// channels, the phase drifting as the program's does.
void BM_FrameSinesBySinl(benchmark::State& state) {
  scope::ScopeState S;
  for (auto _ : state) {
    float sum = 0;
    for (int16_t i = 0; i <= 360; i = static_cast<int16_t>(i + S.FS)) {
      S.T = i * scope::DEG;
      const scope::Single x = S.T * S.FREQ;
      const scope::Single y = S.T * S.FREQ + S.PHASE;
      sum += static_cast<float>(sinl(x.value)) + static_cast<float>(sinl(y.value));
    }
    benchmark::DoNotOptimize(sum);
    S.PHASE = S.PHASE + S.SPEED;
  }
}
BENCHMARK(BM_FrameSinesBySinl);

}  // namespace

// The scope started on an in-memory device, its beam kept as a run keeps it.
struct BeamScope {
  run::Beam beam;
  pc::Graph G{nullptr, &beam};
  pc::Keyboard K;
  scope::ScopeState S;
  BeamScope() {
    int16_t gd = pc::VGA, gm = pc::VGAMED;
    G.INITGRAPH(gd, gm, "");
    scope::STARTUP(S, G);
  }
};

// The beam's picture of the turning figure (w x h, arg 2: the sweep step),
// frame after frame with its afterglow at 70 Hz: the frame drawn, then its
// page and path made into the picture. The program's frame is in the time;
// BM_Frame is what it costs alone.
void BM_BeamFrame(benchmark::State& state) {
  const auto scope = std::make_unique<BeamScope>();
  auto& [beam, G, K, S] = *scope;
  S.FS = static_cast<int16_t>(state.range(2));
  light::BeamPicture picture(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                             light::DEFAULT_AFTERGLOW_MS);
  for (auto _ : state) {
    scope::FRAME(S, G, K);
    picture.show(G.visual(), beam.shown(), 1000.0 / 70);
    benchmark::DoNotOptimize(picture.pixels());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BeamFrame)
    ->Args({1280, 960, scope::INITIAL_FS})
    ->Args({640, 480, scope::INITIAL_FS})
    ->Args({1280, 960, 1})
    ->Args({640, 480, 1})
    ->Unit(benchmark::kMicrosecond);

// The terminal's image with the beam, 1280 x 960 pixels (a terminal of 128 x
// 49 cells of 10 x 20): the frame drawn, its beam picture and the image's
// changes encoded (arg: 0 sixel, 1 kitty); bytes per picture as a counter.
void BM_TerminalBeam(benchmark::State& state) {
  const auto scope = std::make_unique<BeamScope>();
  auto& [beam, G, K, S] = *scope;
  displays::TermCaps caps;
  std::string note, why;
  displays::read_term_caps("xterm-256color", caps, note, why);
  displays::PixelScreen screen(
      caps, state.range(0) == 0 ? displays::Symbols::SIXEL : displays::Symbols::KITTY);
  screen.use_beam(light::DEFAULT_AFTERGLOW_MS);
  screen.resize(128, 49, 1280, 980);
  std::string out;
  uint64_t bytes = 0;
  for (auto _ : state) {
    scope::FRAME(S, G, K);
    out.clear();
    screen.encode(G.visual(), out, beam.shown(), 1000.0 / 30);
    bytes += out.size();
  }
  state.counters["bytes_per_picture"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TerminalBeam)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// The sound of one frame: the walk of the default figure's path (37 points)
// into the 686 samples of a 70 Hz frame, as --wav and --sound make it.
void BM_SoundWalk(benchmark::State& state) {
  static run::Beam beam;
  static pc::Graph G(nullptr, &beam);
  pc::Keyboard K;
  scope::MainProgramParts program;
  program.start(G);
  for (int k = 0; k < 10; ++k) program.frame(G, K);  // an ellipse
  const pc::Path path = beam.shown();
  sound::Signal signal(70);
  std::vector<sound::Sample> out;
  for (auto _ : state) {
    out.clear();
    signal.frame(path, program.center(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SoundWalk);
