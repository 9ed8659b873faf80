// The window's page conversion: after any sequence of frames the 32-bit
// picture equals the page through the palette, and the reported rows cover
// every change.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "displays/page_rgba.h"
#include "test_support.h"

namespace {

TEST(PageToRgba, EqualsThePageAfterEveryFrame) {
  auto G = test::graph_in_graphics_mode();
  displays::PageToRgba rgba;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> coord(-100, 740), color(0, 15);
  std::vector<uint32_t> before(static_cast<size_t>(pc::PAGE_WIDTH) * pc::PAGE_HEIGHT);
  for (int frame = 0; frame < 200; ++frame) {
    const auto page = static_cast<uint16_t>(frame & 1);
    G->SETACTIVEPAGE(page);
    if (frame % 7 != 3) G->CLEARDEVICE();  // sometimes a page is drawn over without a clear
    for (int k = 0; k < 1 + frame % 5; ++k) {
      G->SETCOLOR(static_cast<uint16_t>(color(rng)));
      G->LINE(static_cast<int16_t>(coord(rng)), static_cast<int16_t>(coord(rng)),
              static_cast<int16_t>(coord(rng)), static_cast<int16_t>(coord(rng)));
    }
    std::copy(rgba.pixels(), rgba.pixels() + before.size(), before.begin());
    const displays::Dirty changed = rgba.update(G->page(page));
    const int first = changed.y0, last = changed.y1;
    const pc::PageView view = G->page(page);
    for (int y = 0; y < pc::PAGE_HEIGHT; ++y) {
      for (int x = 0; x < pc::PAGE_WIDTH; ++x) {
        const size_t i = static_cast<size_t>(y) * pc::PAGE_WIDTH + x;
        const uint32_t want = 0xFF000000u | pc::DEFAULT_PALETTE[view.at(x, y)];
        if (rgba.pixels()[i] != want) FAIL() << "frame " << frame << " at " << x << "," << y;
        if (frame > 0 && before[i] != want && (y < first || y >= last)) {
          FAIL() << "changed row " << y << " not reported in frame " << frame;
        }
      }
    }
  }
}

}  // namespace
