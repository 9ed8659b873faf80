// Prints how the terminal backend shows a screenshot on a terminal of the
// given size: the lines a capture of that terminal would read.
//   braille_dump FILE.png COLS ROWS
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "displays/terminal/term_braille.h"
#include "pc/graphics/graph.h"
#include "png_read.h"
#include "term_screen.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: braille_dump FILE.png COLS ROWS\n");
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
  displays::BrailleScreen screen;
  const int cols = std::atoi(argv[2]), rows = std::atoi(argv[3]);
  screen.resize(cols, rows);
  for (const auto& line :
       test::screen_text(screen, {pixels.data(), &pc::DEFAULT_PALETTE}, cols, rows)) {
    std::puts(line.c_str());
  }
  return 0;
}
