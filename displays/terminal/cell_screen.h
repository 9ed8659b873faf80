// The visual page in a terminal, as cells of dots (braille, half blocks or
// ASCII: see term_glyphs.h), scaled to the largest picture of the monitor's
// 4:3 shape that fits (a terminal cell is about twice as high as wide). A
// dot is lit when any pixel under it is lit, so one-pixel lines never
// vanish; a cell takes the colour of its brightest lit pixel, shown as the
// terminal's nearest colour on the page's own background colour, so the
// picture looks the same on a light terminal as on a dark one (or with no
// colour at all: then in the terminal's own colours). Each picture is written
// as the changes from the previous one, with cursor moves, inside the
// terminal's synchronized-output markers where it has them, and no clearing
// of the screen: only the cells over the blocks the page walk finds changed
// are worked out again and compared. Where the picture leaves a row free,
// the bottom row says how to end. A terminal smaller than 40 x 12 shows a
// notice instead, until it is large enough again.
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

// A colour's brightness, to rank the pixels under a dot.
inline int luminance(uint32_t rgb) {
  return 2 * static_cast<int>((rgb >> 16) & 0xFF) + 5 * static_cast<int>((rgb >> 8) & 0xFF) +
         static_cast<int>(rgb & 0xFF);
}

// The smallest terminal the picture is drawn on, in cells; a smaller one
// shows a notice instead.
constexpr int MIN_COLS = 40;
constexpr int MIN_ROWS = 12;
inline bool too_small(int cols, int rows) { return cols < MIN_COLS || rows < MIN_ROWS; }

// The picture's cells on a terminal of `cols` x `rows`: the largest 4:3
// picture that fits, centred, for cells of `cell_width` x `cell_height`
// pixels where the terminal says (else taken as twice as high as wide), and
// at most MAX_PICTURE_ROWS high: past that a larger terminal shows no more
// of the page, and its cells would only cost memory and time.
inline constexpr int MAX_PICTURE_ROWS = 300;
struct CellLayout {
  int cols = 0, rows = 0;  // the picture, in cells
  int left = 0, top = 0;   // its place on the terminal
};
CellLayout cell_layout(int cols, int rows, int cell_width = 0, int cell_height = 0);

// The text the backend writes itself beside any picture, cells or pixels:
// the start of a whole picture (the screen cleared and, where `hint`, the
// line in the bottom row that says how to end, where it fits); and the
// notice on a terminal too small, written whole.
void write_start(const TermCaps& caps, int cols, int rows, bool hint, std::string& out);
// A picture's bytes go between these: inside the synchronized-output
// markers, the cursor parked at the bottom left where it cannot be hidden,
// and nothing at all where nothing changed (begin returns where it began).
size_t begin_picture(const TermCaps& caps, std::string& out);
void end_picture(const TermCaps& caps, int rows, size_t start, std::string& out);
void write_notice(const TermCaps& caps, int cols, int rows, std::string& out);

class CellScreen {
 public:
  CellScreen() = default;
  CellScreen(TermCaps caps, TermChoice choice) : caps_(std::move(caps)), choice_(choice) {}

  // The terminal's size in cells, and its cells' in pixels where it says (0
  // where not); the next picture is drawn whole.
  void resize(int cols, int rows, int cell_width = 0, int cell_height = 0);
  // The next picture is drawn whole (after the screen was cleared or lost).
  void invalidate() {
    full_ = true;
    shadow_.forget();
  }

  // Appends to `out` the bytes that turn the previous picture into this page's.
  void encode(const PageView& page, std::string& out);

 private:
  struct Cell {
    uint8_t dots;   // the dot pattern, 0 for an empty cell
    uint8_t color;  // palette index of the brightest lit pixel
    bool operator!=(const Cell& o) const { return dots != o.dots || color != o.color; }
  };
  // Cells [c0, c1) x [r0, r1) of the picture.
  struct CellRect {
    int c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    bool empty() const { return c0 >= c1 || r0 >= r1; }
  };
  // Brings the cells up to `page`: works out again the cells over the blocks
  // that changed since the last page, and adds them to those to compare.
  void rasterize(const PageView& page);
  void rasterize_cells(const PageView& page, CellRect cells);

  TermCaps caps_;
  TermChoice choice_{Symbols::BRAILLE, Colors::DIRECT};
  int term_cols_ = 0, term_rows_ = 0;
  bool too_small_ = false;
  int cols_ = 0, rows_ = 0;  // the picture, in cells
  int left_ = 0, top_ = 0;   // its place on the terminal
  std::vector<int> x_from_,
      y_from_;  // per dot column/row: first page pixel under it (and a sentinel)
  // Per cell column/row: the page's columns/rows [from, to) under its dots.
  std::vector<int> col_from_, col_to_, row_from_, row_to_;
  std::vector<Cell> cells_, shown_;
  CellRect unshown_;            // the cells rasterized since the last encode
  pc::PageShadow shadow_;       // the page the cells show
  std::array<int, 16> rank_{};  // brightness per palette index, for ranked_palette_
  Palette ranked_palette_{};
  bool ranked_ = false;
  std::vector<uint8_t> dot_rows_;            // the page's rows under one row of dots
  std::array<std::string, 16> color_codes_;  // per palette index, for the palette below
  std::string background_;                   // the page's colour 0 behind every cell
  Palette coded_palette_{};
  bool coded_ = false;
  bool full_ = true;
};

}  // namespace displays
