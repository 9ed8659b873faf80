// The trace as a scope's beam: its ridge on the exact trace, the same energy
// in every line, the afterglow by time, and the same bytes on every target.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "beamed_graph.h"
#include "light/beam_picture.h"
#include "light/scaled_page.h"
#include "scope/graticule.h"
#include "scope/main_program.h"
#include "scope/trace.h"

namespace {

using light::BeamPicture;

static_assert(light::TRACE_COLOUR == pc::LIGHTGREEN, "the beam replaces the trace's own pixels");
using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;

// The program's frame on page 0, shown: its trace, then its graticule.
struct Figure {
  test::BeamedGraph G;
  scope::ScopeState S;
  explicit Figure(int16_t fs = scope::INITIAL_FS, float freq = 1.0f, int frames = 1) {
    scope::STARTUP(S, G.G);
    S.FS = fs;
    S.FREQ = freq;
    for (int i = 0; i < frames; ++i) draw();
  }
  void draw() {
    G->CLEARDEVICE();
    scope::DRAW_TRACE(S, G.G);
    scope::DRAW_GRATICULE(S, G.G);
    G->SETVISUALPAGE(0);
    S.PHASE = S.PHASE + S.SPEED;
  }
  pc::PageView page() { return G->page(0); }
  pc::Path path() const { return G.beam.shown(); }
};

struct Size {
  int w, h;
};

TEST(BeamPicture, TheRidgeLiesOnTheExactTraceAndNothingBrightElsewhere) {
  struct Case {
    int16_t fs;
    float freq;
    Size size;
  };
  const Case cases[] = {{10, 1.0f, {1280, 960}},
                        {10, 1.0f, {640, 480}},
                        {1, 3.0f, {1280, 960}},
                        {1, 3.0f, {640, 480}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "FS " << c.fs << ", FREQ " << c.freq << ", " << c.size.w << " x " << c.size.h);
    Figure f(c.fs, c.freq);
    const pc::PageView page = f.page();
    BeamPicture beam(c.size.w, c.size.h, 0);
    beam.show(page, f.path(), 0);
    const double px = static_cast<double>(c.size.w) / PAGE_WIDTH,
                 py = static_cast<double>(c.size.h) / PAGE_HEIGHT;
    auto bright = [&](int x, int y) {
      return (beam.pixels()[static_cast<size_t>(y) * c.size.w + x] >> 8 & 0xFF) >= 160;
    };
    // Every pixel of the trace has a bright pixel within one page pixel.
    int trace_pixels = 0;
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
      for (int x = 0; x < PAGE_WIDTH; ++x) {
        if (page.at(x, y) != pc::LIGHTGREEN) continue;
        ++trace_pixels;
        const int x0 = std::max(0, static_cast<int>(std::floor((x - 1) * px)));
        const int x1 = std::min(c.size.w, static_cast<int>(std::ceil((x + 2) * px)));
        const int y0 = std::max(0, static_cast<int>(std::floor((y - 1) * py)));
        const int y1 = std::min(c.size.h, static_cast<int>(std::ceil((y + 2) * py)));
        bool near = false;
        for (int dy = y0; dy < y1 && !near; ++dy) {
          for (int dx = x0; dx < x1 && !near; ++dx) near = bright(dx, dy);
        }
        EXPECT_TRUE(near) << "no bright pixel near the trace's (" << x << ", " << y << ")";
        if (!near) return;
      }
    }
    EXPECT_GT(trace_pixels, 100);
    // Every bright pixel lies within two page pixels of the trace or the graticule.
    for (int y = 0; y < c.size.h; ++y) {
      for (int x = 0; x < c.size.w; ++x) {
        if (!bright(x, y)) continue;
        const int cx = static_cast<int>((x + 0.5) / px), cy = static_cast<int>((y + 0.5) / py);
        bool near = false;
        for (int dy = std::max(0, cy - 2); dy <= std::min(PAGE_HEIGHT - 1, cy + 2) && !near; ++dy) {
          for (int dx = std::max(0, cx - 2); dx <= std::min(PAGE_WIDTH - 1, cx + 2) && !near;
               ++dx) {
            near = page.at(dx, dy) != 0;
          }
        }
        EXPECT_TRUE(near) << "a bright pixel at (" << x << ", " << y << ") far from the trace";
        if (!near) return;
      }
    }
  }
}

TEST(BeamPicture, EveryLineHasTheSameEnergyAndJumpsAreDark) {
  // Lines of 200 and 50 page pixels, apart, with a jump between them.
  const std::vector<pc::PathPoint> path = {
      {100, 100, false}, {300, 100, true}, {100, 200, false}, {150, 200, true}};
  test::BeamedGraph G;
  BeamPicture beam(640, 350, 0);  // a page pixel a device pixel
  beam.show(G->page(0), path, 0);
  const float long_ridge = beam.light(200, 100), short_ridge = beam.light(125, 200);
  EXPECT_NEAR(long_ridge, BeamPicture::REFERENCE_LENGTH / 200, 1e-3);
  EXPECT_NEAR(short_ridge / long_ridge, 4.0, 4.0 * 1e-3) << "per unit length, as 200 to 50";
  EXPECT_EQ(beam.light(200, 150), 0.0f) << "the jump between them";
  EXPECT_EQ(beam.light(200, 110), 0.0f) << "ten pixels off the line";
  // A line's energy stays on the line: the light at its far end is half the ridge.
  EXPECT_NEAR(beam.light(300, 100) / long_ridge, 0.5, 0.05);
}

TEST(BeamPicture, TheSpotIsAPagePixelWideAndNeverBelowADevicePixel) {
  const struct {
    Size size;
    double width;  // at half height, in device pixels
  } cases[] = {{{1280, 960}, std::sqrt(2.0 * 960 / 350)},
               {{640, 480}, std::sqrt(480.0 / 350)},
               {{320, 240}, 1.0},
               {{160, 120}, 1.0}};
  for (const auto& c : cases) {
    BeamPicture beam(c.size.w, c.size.h, 0);
    EXPECT_NEAR(beam.sigma() * 2.3548, c.width, 1e-3) << c.size.w << " x " << c.size.h;
  }
}

TEST(BeamPicture, TheAfterglowAfterATimeIsTheSameAtAnyFrameRate) {
  const std::vector<pc::PathPoint> flash = {{100, 100, false}, {300, 100, true}};
  test::BeamedGraph G;
  const double after_ms = 8 * 1000.0 / 70;  // 8 frames at 70 Hz, 4 at 35
  float glow[2] = {};
  for (int k = 0; k < 2; ++k) {
    const int fps = k == 0 ? 70 : 35;
    BeamPicture beam(640, 480, 50);
    beam.show(G->page(0), flash, 0);
    const int frames = static_cast<int>(std::lround(after_ms * fps / 1000));
    for (int i = 0; i < frames; ++i) beam.show(G->page(0), {}, 1000.0 / fps);
    glow[k] = beam.light(200, 137);
  }
  BeamPicture fresh(640, 480, 50);
  fresh.show(G->page(0), flash, 0);
  const double want = fresh.light(200, 137) * std::exp(-after_ms / 50);
  EXPECT_NEAR(glow[0], want, want * 1e-4);
  EXPECT_NEAR(glow[1], want, want * 1e-4);
  // Without an afterglow the next page's beam is all there is.
  BeamPicture none(640, 480, 0);
  none.show(G->page(0), flash, 0);
  none.show(G->page(0), {}, 1);
  EXPECT_EQ(none.light(200, 137), 0.0f);
}

TEST(BeamPicture, WithoutATraceThePictureIsThePageScaled) {
  Figure f;
  test::BeamedGraph bare;  // the graticule alone
  scope::DRAW_GRATICULE(f.S, bare.G);
  BeamPicture beam(800, 600, 10);
  beam.show(f.page(), {}, 0);  // the trace's pixels go, the beam draws nothing
  const std::vector<uint32_t> want = light::scaled_page(bare->page(0), 800, 600);
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(beam.pixels()[i] & 0xFFFFFF, want[i]) << "pixel " << i;
  }
}

TEST(BeamPicture, TheSamePagesGiveTheSameBytesOnEveryTarget) {
  // The default figure and the finest sweep at three times the frequency,
  // each over a few frames of afterglow; the hash is x86-64's, which arm64
  // and WebAssembly give too.
  const struct {
    int16_t fs;
    float freq;
    uint64_t hash;
  } cases[] = {{10, 1.0f, 5764624654782266025ull}, {1, 3.0f, 3412074595731520709ull}};
  for (const auto& c : cases) {
    Figure f(c.fs, c.freq, 0);
    BeamPicture beam(640, 480, light::DEFAULT_AFTERGLOW_MS);
    for (int i = 0; i < 5; ++i) {
      f.draw();
      beam.show(f.page(), f.path(), 1000.0 / 70);
    }
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < 640u * 480u; ++i) {
      hash = (hash ^ beam.pixels()[i]) * 1099511628211ull;
    }
    EXPECT_EQ(hash, c.hash) << "FS " << c.fs;
  }
}

}  // namespace
