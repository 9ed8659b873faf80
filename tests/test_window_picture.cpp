// The window's picture on the processor: the prescale is nearest neighbour by
// whole numbers wherever the page changed, and the afterglow fades by time,
// not by frames.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "displays/phosphor.h"
#include "displays/window/prescale.h"

namespace {

using displays::Phosphor;
using displays::Prescale;
constexpr int W = pc::PAGE_WIDTH, H = pc::PAGE_HEIGHT;

// The green of a pixel of the picture, 0 to 255.
float green(uint32_t pixel) { return static_cast<float>((pixel >> 8) & 0xFF); }

TEST(Prescale, EveryScaledPixelIsItsPagePixel) {
  std::vector<uint32_t> page(W * H);
  for (int i = 0; i < W * H; ++i)
    page[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
  for (const auto& [kx, ky] : {std::pair{1, 1}, {2, 2}, {3, 2}, {2, 3}}) {
    Prescale s;
    s.resize(kx, ky);
    const auto scaled = s.update(page.data(), {0, 0, W, H});
    EXPECT_EQ(scaled.x1, W * kx);
    EXPECT_EQ(scaled.y1, H * ky);
    // Then a part changes: only that part is scaled again, and it is right.
    for (int y = 100; y < 120; ++y) {
      for (int x = 33; x < 77; ++x) page[y * W + x] ^= 0x00FFFFFFu;
    }
    const auto part = s.update(page.data(), {33, 100, 77, 120});
    EXPECT_EQ(part.x0, 33 * kx);
    EXPECT_EQ(part.y0, 100 * ky);
    int wrong = 0;
    for (int y = 0; y < H * ky; ++y) {
      for (int x = 0; x < W * kx; ++x)
        wrong += s.pixels()[y * W * kx + x] != page[y / ky * W + x / kx];
    }
    EXPECT_EQ(wrong, 0) << kx << "x" << ky;
  }
}

// A pixel lit in the first frame only, shown at 60 and at 144 frames a
// second: after the same time it glows alike.
TEST(Phosphor, FadesByTimeWhateverTheFrameRate) {
  std::vector<uint32_t> lit(W * H, 0xFF000000u), dark(W * H, 0xFF000000u);
  lit[10 * W + 10] = 0xFF55FF55u;
  auto glow_after = [&](double hz, double ms) {
    Phosphor p(200);
    p.step(lit.data(), 0);
    const int frames = static_cast<int>(std::lround(ms * hz / 1000));
    for (int i = 0; i < frames; ++i) p.step(dark.data(), 1000 / hz);
    return green(p.pixels()[10 * W + 10]);
  };
  for (const double ms : {250.0, 500.0, 1000.0}) {  // whole numbers of frames at both rates
    const float want = static_cast<float>(255 * std::exp(-ms / 200));
    EXPECT_NEAR(glow_after(60, ms), want, 0.55f) << ms << " ms at 60 Hz";
    EXPECT_NEAR(glow_after(144, ms), want, 0.55f) << ms << " ms at 144 Hz";
  }
  // A dropped frame (one long step) is the same time as two short ones.
  Phosphor a(200), b(200);
  a.step(lit.data(), 0);
  b.step(lit.data(), 0);
  a.step(dark.data(), 1000.0 / 35);
  b.step(dark.data(), 1000.0 / 70);
  b.step(dark.data(), 1000.0 / 70);
  EXPECT_EQ(a.pixels()[10 * W + 10], b.pixels()[10 * W + 10]);
}

// The clock the window and the page share: the real time between shown pages.
TEST(Phosphor, ItsClockIsTheTimeBetweenShownPages) {
  std::vector<uint32_t> lit(W * H, 0xFF000000u), dark(W * H, 0xFF000000u);
  lit[7] = 0xFF55FF55u;
  const auto t0 = std::chrono::steady_clock::now();
  Phosphor shown(200), stepped(200);
  shown.show(lit.data(), t0);
  shown.show(dark.data(), t0 + std::chrono::milliseconds(150));
  stepped.step(lit.data(), 0);
  stepped.step(dark.data(), 150);
  EXPECT_EQ(shown.pixels()[7], stepped.pixels()[7]);
  EXPECT_LT(green(shown.pixels()[7]), 255.0f) << "faded";
}

TEST(Phosphor, APixelLitNowShowsAtItsFullColourInItsOwnHue) {
  std::vector<uint32_t> page(W * H, 0xFF000000u);
  page[5] = 0xFF55FF55u;
  Phosphor p(500);
  p.step(page.data(), 0);
  page[5] = 0xFF000000u;
  page[6] = 0xFFFFFFFFu;
  p.step(page.data(), 100);
  EXPECT_EQ(p.pixels()[6], 0xFFFFFFFFu) << "lit now: full colour";
  const uint32_t fading = p.pixels()[5];
  EXPECT_LT((fading >> 8) & 0xFF, 0xFFu);
  EXPECT_GT((fading >> 8) & 0xFF, (fading >> 16) & 0xFF) << "still green, darker";
  EXPECT_EQ(p.pixels()[7], 0xFF000000u);
}

}  // namespace
