// Prints how the terminal backend shows a screenshot on a terminal of the
// given size, in braille (the default), blocks or ascii: the lines a capture
// of that terminal would read, from the bytes the backend writes for a vt100
// (the kind every terminal understands). With --lit, the number of cells
// with a lit dot.
//   braille_dump FILE.png COLS ROWS [braille|blocks|ascii] [--lit]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "displays/terminal/term_braille.h"
#include "pc/graphics/graph.h"
#include "png_read.h"
#include "term_screen.h"

int main(int argc, char** argv) {
  displays::Symbols symbols = displays::Symbols::BRAILLE;
  bool lit = false;
  for (int i = 4; i < argc; ++i) {
    if (std::strcmp(argv[i], "--lit") == 0) {
      lit = true;
    } else if (!displays::parse_symbols(argv[i], symbols)) {
      argc = 0;
    }
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: braille_dump FILE.png COLS ROWS [braille|blocks|ascii] [--lit]\n");
    return 2;
  }
  test::RgbImage image;
  std::string error;
  if (!test::read_png(argv[1], image, error) || image.width != pc::PAGE_WIDTH ||
      image.height != pc::PAGE_HEIGHT) {
    std::fprintf(stderr, "braille_dump: %s\n",
                 error.empty() ? "not a 640x350 page" : error.c_str());
    return 1;
  }
  std::vector<uint8_t> pixels(pc::PAGE_BYTES);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      for (uint8_t c = 0; c < 16; ++c) {
        if (pc::DEFAULT_PALETTE[c] == image.pixels[y * image.width + x]) {
          pixels[pc::pixel_offset(x, y)] = c;
        }
      }
    }
  }
  displays::TermCaps caps;
  std::string note;
  if (!displays::read_term_caps("vt100", caps, note, error)) {
    std::fprintf(stderr, "braille_dump: %s\n", error.c_str());
    return 1;
  }
  const int cols = std::atoi(argv[2]), rows = std::atoi(argv[3]);
  displays::CellScreen screen(caps, {symbols, displays::Colors::NONE});
  screen.resize(cols, rows);
  const pc::PageView page{pixels.data(), &pc::DEFAULT_PALETTE};
  std::string out;
  screen.encode(page, out);
  if (lit) {
    std::printf("%d\n", screen.lit_cells());
    return 0;
  }
  for (const auto& line : test::screen_text(out, cols, rows)) std::puts(line.c_str());
  return 0;
}
