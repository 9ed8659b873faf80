// The visual page as an image, in a terminal that draws pixels: sixel (DEC's
// graphics, as xterm -ti vt340, mlterm, foot or WezTerm draw them) or the
// kitty graphics protocol (kitty, Ghostty, WezTerm). The exact 640 x 350 page
// is shown at the monitor's 4:3, at the largest size that fits the
// terminal's text area above its bottom row (so the image never scrolls the
// screen), from the corner of a cell; that row says how to end. A device
// pixel takes the brightest of the page's pixels under it, so one-pixel
// lines never vanish on a small terminal, and every page pixel covers whole
// device pixels on a large one. Only what changed is worked out again (the
// device rows over the page rows that changed, each device column from a
// table of its page column) and sent: for sixel, the bands of six rows that
// differ from the last picture (every pixel of them, the page's black too,
// so the picture is dark on a light terminal), in images that start and
// end on a cell row's edge; for kitty, the strips of whole cell rows that
// hold a change, each a small PNG replaced in place. A sixel image stays
// within the largest the terminal draws. A terminal smaller than 40 x 12
// cells shows the notice instead.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "displays/terminal/term_caps.h"
#include "displays/terminal/term_glyphs.h"
#include "pc/graphics/page.h"
#include "pc/graphics/page_walk.h"

namespace displays {

using pc::PageView;
using pc::Palette;

class PixelScreen {
 public:
  // The cell a terminal that does not say its size in pixels is taken to have.
  static constexpr int GUESSED_CELL_WIDTH = 10, GUESSED_CELL_HEIGHT = 20;
  // The largest image: 4 x 640 pixels across (2560 x 1920).
  static constexpr int MAX_SCALE = 4;
  // The largest sixel image of a terminal that does not say (xterm's default).
  static constexpr int DEFAULT_SIXEL_LIMIT = 1000;

  PixelScreen() = default;
  // `protocol` is Symbols::SIXEL or Symbols::KITTY.
  PixelScreen(TermCaps caps, Symbols protocol) : caps_(std::move(caps)), protocol_(protocol) {}

  // The largest sixel image the terminal draws, as it answered (0 where it
  // did not: DEFAULT_SIXEL_LIMIT each way); kitty graphics have no limit.
  // Takes effect at the next resize.
  void limit(int max_width, int max_height) {
    max_width_ = max_width > 0 ? max_width : DEFAULT_SIXEL_LIMIT;
    max_height_ = max_height > 0 ? max_height : DEFAULT_SIXEL_LIMIT;
  }
  // The terminal's size in cells and its text area in pixels (0 where it
  // is not known); the next picture is drawn whole.
  void resize(int cols, int rows, int width, int height);
  // The next picture is drawn whole (after the screen was cleared or lost).
  void invalidate() {
    full_ = true;
    shadow_.forget();
  }

  // Appends to `out` the bytes that turn the previous picture into this page's.
  void encode(const PageView& page, std::string& out);

  // The bytes that take the image off the screen, for when the terminal is
  // given back.
  std::string remove() const;

 private:
  // The kitty image is cut into at most this many strips of whole cell rows.
  static constexpr int MAX_STRIPS = 16;

  void rasterize(const PageView& page);
  void write_sixel(int first, int last, std::string& out);
  void write_sixel_image(int y0, int y1, std::string& out);
  void write_kitty(int first, int last, std::string& out);
  const std::string& strip_png(int y0, int y1);

  TermCaps caps_;
  Symbols protocol_ = Symbols::SIXEL;
  int term_cols_ = 0, term_rows_ = 0;
  bool too_small_ = false;
  int max_width_ = DEFAULT_SIXEL_LIMIT, max_height_ = DEFAULT_SIXEL_LIMIT;
  int width_ = 0, height_ = 0;  // the picture, in pixels
  int left_ = 0, top_ = 0;      // the cell of its top left corner
  int cell_height_ = 1;
  int strip_cells_ = 1;  // cell rows per kitty strip
  std::vector<int> x_from_,
      y_from_;  // per device column/row: its first page pixel (and a sentinel)
  std::vector<uint8_t> pixels_, shown_;  // palette indices, width_ x height_
  std::vector<uint8_t> redone_;          // per device row: worked out again since the last encode
  std::vector<uint16_t> colours_;        // per device row: the colours in it, a bit each
  std::vector<uint8_t> line_;            // page rows under one device row
  std::vector<uint8_t> page_row_changed_ = std::vector<uint8_t>(pc::PAGE_HEIGHT);
  std::vector<uint8_t> bits_;          // a sixel band's bits, a row per colour
  std::vector<uint8_t> raw_, packed_;  // a kitty strip's rows, and deflated
  std::string png_, base64_;
  pc::PageShadow shadow_;
  std::array<int, 16> rank_{};  // brightness per palette index
  Palette ranked_palette_{}, shown_palette_{};
  bool ranked_ = false;
  bool full_ = true;
};

}  // namespace displays
