// The page scaled: nearest neighbour by whole numbers, then one linear step.
#include "light/scaled_page.h"

#include <algorithm>
#include <cmath>

#include "pc/graphics/page_walk.h"

namespace light {
namespace {

// Turns a palette page into an RGB picture by way of two tap tables, one per axis, built by the
// same function. The page is first expanded to RGB, then each output pixel blends two neighbours
// across in each of two rows, and those two results down. Both tables hold page coordinates, so
// the prescaled picture itself is never stored.
constexpr int MAX_PRESCALE = 4;  // as the window's

}  // namespace

std::vector<Tap> scaled_taps(int page, int out) {
  // The prescaled line is `page * k` pixels; each output pixel's centre falls
  // between two of their centres, whose page pixels it blends.
  const int k = std::clamp(out / page, 1, MAX_PRESCALE);
  // For 640 to 1600, k is 2 and scaled 1280. Pixel 1 has p = 0.7: prescaled 0 and 1 are both page
  // pixel 0, so it stays unblended. Pixel 2 has p = 1.5 and mixes page pixels 0 and 1 at weight
  // 128.
  const int scaled = page * k;
  std::vector<Tap> t(static_cast<size_t>(out));
  for (int i = 0; i < out; ++i) {
    const double p = (i + 0.5) * scaled / out - 0.5;
    // At the first pixels p can be negative, so floor, not truncation, and the clamps below then
    // make both taps the edge pixel.
    const int p0 = static_cast<int>(std::floor(p));
    const int w = static_cast<int>(std::lround((p - p0) * 256));
    t[static_cast<size_t>(i)] = {std::clamp(p0, 0, scaled - 1) / k,
                                 std::clamp(p0 + 1, 0, scaled - 1) / k, w};
  }
  return t;
}

namespace {

// Weights run from 0 to 256 inclusive; at 256 the result is exactly c1, and no channel can carry
// into the next.
uint32_t blend(uint32_t c0, uint32_t c1, int w) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>(c0 >> shift & 0xFF), b = static_cast<int>(c1 >> shift & 0xFF);
    out |= static_cast<uint32_t>((a * (256 - w) + b * w + 128) >> 8) << shift;
  }
  return out;
}

}  // namespace

std::vector<uint32_t> scaled_page(const pc::PageView& page, int w, int h) {
  std::vector<uint32_t> rgb(static_cast<size_t>(pc::PAGE_WIDTH) * pc::PAGE_HEIGHT);
  std::vector<uint8_t> row(pc::PAGE_WIDTH);
  for (int y = 0; y < pc::PAGE_HEIGHT; ++y) {
    pc::copy_row(page.pixels, y, row.data());
    for (int x = 0; x < pc::PAGE_WIDTH; ++x) {
      rgb[static_cast<size_t>(y) * pc::PAGE_WIDTH + x] = (*page.palette)[row[x] & 15];
    }
  }
  const std::vector<Tap> across = scaled_taps(pc::PAGE_WIDTH, w),
                         down = scaled_taps(pc::PAGE_HEIGHT, h);
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const Tap& ty = down[static_cast<size_t>(y)];
    const uint32_t* r0 = &rgb[static_cast<size_t>(ty.a) * pc::PAGE_WIDTH];
    const uint32_t* r1 = &rgb[static_cast<size_t>(ty.b) * pc::PAGE_WIDTH];
    for (int x = 0; x < w; ++x) {
      const Tap& tx = across[static_cast<size_t>(x)];
      out[static_cast<size_t>(y) * w + x] = blend(blend(r0[tx.a], r0[tx.b], tx.weight),
                                                  blend(r1[tx.a], r1[tx.b], tx.weight), ty.weight);
    }
  }
  return out;
}

}  // namespace light
