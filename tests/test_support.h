// Small helpers shared by the tests: a fresh in-memory graphics device, and
// reading pixels of a page.
#pragma once

#include <memory>
#include <ostream>
#include <set>
#include <utility>

#include "pc/graphics/graph.h"
#include "pc/numbers/ext.h"

namespace test {

using Pixel = std::pair<int, int>;

// A graphics device in graphics mode, with nothing below it.
inline std::unique_ptr<pc::Graph> graph_in_graphics_mode() {
  auto G = std::make_unique<pc::Graph>();
  int16_t gd = pc::VGA, gm = pc::VGAMED;
  G->INITGRAPH(gd, gm, "");
  return G;
}

// The pixels of a page that have the given colour.
inline std::set<Pixel> pixels_of(const pc::PageView& page, uint8_t color) {
  std::set<Pixel> out;
  for (int y = 0; y < pc::PAGE_HEIGHT; ++y) {
    for (int x = 0; x < pc::PAGE_WIDTH; ++x) {
      if (page.at(x, y) == color) out.insert({x, y});
    }
  }
  return out;
}

}  // namespace test

namespace pc {
// Singles print as their float in failure messages.
inline void PrintTo(const Single& s, std::ostream* os) { *os << s.value; }
}  // namespace pc
