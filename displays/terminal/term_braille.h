// The visual page in a terminal, as Unicode braille cells of 2 x 4 dots,
// scaled to the largest picture of the monitor's 4:3 shape that fits (a
// terminal cell is about twice as high as wide, so braille dots are square).
// A dot is lit when any pixel under it is lit, so one-pixel lines never
// vanish; a cell takes the colour of its brightest lit pixel. Each picture is
// written as the changes from the previous one, inside synchronized-output
// markers, with cursor moves and no clearing of the screen. Where the picture
// leaves a row free, the bottom row says how to end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/graphics/graph.h"

namespace displays {

using pc::PageView;
using pc::Palette;

enum class TermColors : uint8_t { INDEXED_256, TRUECOLOR };

class BrailleScreen {
 public:
  static constexpr int MIN_COLS = 40;
  static constexpr int MIN_ROWS = 12;

  explicit BrailleScreen(TermColors colors = TermColors::TRUECOLOR) : colors_(colors) {}

  // The terminal's size in cells; the next picture is drawn whole.
  void resize(int cols, int rows);
  int picture_cols() const { return cols_; }
  int picture_rows() const { return rows_; }
  // The next picture is drawn whole (after the screen was cleared or lost).
  void invalidate() { full_ = true; }

  // Appends to `out` the bytes that turn the previous picture into this page's.
  void encode(const PageView& page, std::string& out);

 private:
  struct Cell {
    uint8_t dots;   // braille bits, 0 for an empty cell
    uint8_t color;  // palette index of the brightest lit pixel
    bool operator!=(const Cell& o) const { return dots != o.dots || color != o.color; }
  };
  void rasterize(const PageView& page);
  // The line under the picture that says how to end, where there is a free row.
  std::string hint_line() const;
  void color_code(uint8_t color, const Palette& palette, std::string& out) const;

  TermColors colors_;
  int term_cols_ = 0, term_rows_ = 0;
  int cols_ = 0, rows_ = 0;  // the picture, in cells
  int left_ = 0, top_ = 0;   // its place on the terminal
  std::vector<int> x_from_,
      y_from_;  // per dot column/row: first page pixel under it (and a sentinel)
  std::vector<Cell> cells_, shown_;
  bool full_ = true;
};

}  // namespace displays
