// Line drawing with any 16-bit endpoints: every pixel written lies on the
// screen, none twice, and the pixels equal the brute-force reference's; and
// the graphics layer's LINE (with its row and column fast paths) writes
// exactly those bytes of its page and nothing else.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "line_reference.h"
#include "pc/graphics/graph.h"
#include "pc/graphics/line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  int16_t c[4];
  std::memcpy(c, data, sizeof c);
  // A small screen (every pixel of it checked), or the real one.
  const bool real = (data[8] & 0x80) != 0;
  const int w = real ? 640 : 1 + data[8] % 40;
  const int h = real ? 350 : 1 + data[9] % 40;
  std::vector<std::pair<int, int>> got;
  pc::draw_line(c[0], c[1], c[2], c[3], w, h, [&](int x, int y) {
    if (x < 0 || x >= w || y < 0 || y >= h) std::abort();  // off the screen
    got.push_back({x, y});
  });
  const std::set<std::pair<int, int>> unique(got.begin(), got.end());
  if (unique.size() != got.size()) std::abort();  // a pixel twice
  if (unique != test::reference_line(c[0], c[1], c[2], c[3], w, h)) std::abort();
  if (!real) return 0;
  static pc::Graph G;
  [[maybe_unused]] static const bool entered = [] {
    int16_t gd = pc::VGA, gm = pc::VGAMED;
    G.INITGRAPH(gd, gm, "");
    return gd == pc::VGA;
  }();
  static std::vector<uint8_t> want(pc::PAGE_BYTES);
  G.SETACTIVEPAGE(0);
  G.CLEARDEVICE();
  G.SETCOLOR(pc::WHITE);
  G.LINE(c[0], c[1], c[2], c[3]);
  std::fill(want.begin(), want.end(), pc::BLACK);
  for (const auto& [x, y] : unique) want[pc::pixel_offset(x, y)] = pc::WHITE;
  if (std::memcmp(G.page(0).pixels, want.data(), want.size()) != 0) std::abort();
  for (int i = 0; i < pc::PAGE_BYTES; ++i) {
    if (G.page(1).pixels[i] != 0) std::abort();  // past the page's end
  }
  return 0;
}
