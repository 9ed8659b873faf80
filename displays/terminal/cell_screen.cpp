// Rasterizing the page into cells of dots and encoding the changes.
#include "displays/terminal/cell_screen.h"

#include <algorithm>
#include <array>

namespace displays {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;

// `text` cut to `width` columns and centred in them.
std::string centred(const std::string& text, int width) {
  const size_t w = static_cast<size_t>(std::max(width, 0));
  if (text.size() >= w) return text.substr(0, w);
  return std::string((w - text.size()) / 2, ' ') + text;
}

}  // namespace

void write_start(const TermCaps& caps, int cols, int rows, bool hint, std::string& out) {
  constexpr std::string_view HINT = "Esc ends   Ctrl-\\ breaks off";
  out += caps.reset;
  out += caps.clear;
  if (!hint || static_cast<int>(HINT.size()) > cols) return;
  caps.move(rows - 1, 0, out);
  out += caps.dim;  // faint where it can be: it is not part of the picture
  out += centred(std::string(HINT), cols);
  out += caps.reset;
}

size_t begin_picture(const TermCaps& caps, std::string& out) {
  const size_t start = out.size();
  out += caps.sync_begin;
  return start;
}

void end_picture(const TermCaps& caps, int rows, size_t start, std::string& out) {
  const size_t empty = start + caps.sync_begin.size();
  // A cursor that cannot be hidden waits at the bottom left, off the picture.
  if (caps.hide_cursor.empty() && out.size() > empty) caps.move(rows - 1, 0, out);
  out += caps.sync_end;
  if (out.size() == empty + caps.sync_end.size()) out.resize(start);  // nothing changed
}

void write_notice(const TermCaps& caps, int cols, int rows, std::string& out) {
  std::vector<std::string> lines = {
      "Terminal " + std::to_string(cols) + " x " + std::to_string(rows),
      "needs " + std::to_string(MIN_COLS) + " x " + std::to_string(MIN_ROWS), "Esc ends"};
  lines.resize(std::min(lines.size(), static_cast<size_t>(std::max(rows, 0))));
  out += caps.reset;
  out += caps.clear;
  const int first = (rows - static_cast<int>(lines.size())) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    caps.move(first + static_cast<int>(i), 0, out);
    out += centred(lines[i], cols);
  }
}

CellLayout cell_layout(int cols, int rows, int cell_width, int cell_height) {
  if (too_small(cols, rows)) return {};
  // A picture of pc x pr cells of cw x ch pixels is 4:3 when pc = pr (4 ch)
  // / (3 cw): with cells of 1:2, pc = 8 pr / 3. A cell's size is taken
  // where the terminal says it and it is a text cell's (at least as high as
  // wide, at most four times).
  const bool known = cell_width > 0 && cell_height >= cell_width && cell_height <= 4 * cell_width;
  const int64_t num = known ? 4 * int64_t{cell_height} : 8,
                den = known ? 3 * int64_t{cell_width} : 3;
  CellLayout l;
  l.rows = static_cast<int>(
      std::max<int64_t>(1, std::min<int64_t>({rows, cols * den / num, int64_t{MAX_PICTURE_ROWS}})));
  l.cols = static_cast<int>(
      std::max<int64_t>(1, std::min<int64_t>(cols, (l.rows * num + den / 2) / den)));
  l.left = (cols - l.cols) / 2;
  l.top = (rows - l.rows) / 2;
  return l;
}

void CellScreen::resize(int cols, int rows, int cell_width, int cell_height) {
  term_cols_ = cols;
  term_rows_ = rows;
  too_small_ = too_small(cols, rows);
  full_ = true;
  unshown_ = {};
  shadow_.forget();  // the new cells start empty: every block is worked out again
  const CellLayout layout = cell_layout(cols, rows, cell_width, cell_height);
  cols_ = layout.cols;
  rows_ = layout.rows;
  left_ = layout.left;
  top_ = layout.top;
  if (too_small_) {
    cells_.clear();
    shown_.clear();
    return;
  }
  const CellGrid grid = cell_grid(choice_.symbols);
  const int dots_x = grid.dots_x * cols_, dots_y = grid.dots_y * rows_;
  x_from_.resize(dots_x + 1);
  y_from_.resize(dots_y + 1);
  for (int d = 0; d <= dots_x; ++d) x_from_[d] = d * PAGE_WIDTH / dots_x;
  for (int d = 0; d <= dots_y; ++d) y_from_[d] = d * PAGE_HEIGHT / dots_y;
  // A cell's pixels run from its first dot's first to its last dot's end
  // (a dot covers at least one pixel); both ends grow with the cell.
  const auto spans = [](const std::vector<int>& from, int cells, int dots, std::vector<int>& first,
                        std::vector<int>& end) {
    first.resize(static_cast<size_t>(cells));
    end.resize(static_cast<size_t>(cells));
    for (int c = 0; c < cells; ++c) {
      first[c] = from[c * dots];
      end[c] = std::max(from[(c + 1) * dots], from[(c + 1) * dots - 1] + 1);
    }
  };
  spans(x_from_, cols_, grid.dots_x, col_from_, col_to_);
  spans(y_from_, rows_, grid.dots_y, row_from_, row_to_);
  int dot_height = 1;
  for (int d = 0; d < dots_y; ++d) dot_height = std::max(dot_height, y_from_[d + 1] - y_from_[d]);
  dot_rows_.resize(static_cast<size_t>(dot_height) * PAGE_WIDTH);
  cells_.assign(static_cast<size_t>(cols_) * rows_, Cell{0, 0});
  shown_ = cells_;
}

void CellScreen::rasterize(const PageView& page) {
  if (!ranked_ || ranked_palette_ != *page.palette) {
    for (int i = 0; i < 16; ++i) rank_[i] = luminance((*page.palette)[i]);
    ranked_palette_ = *page.palette;
    ranked_ = true;
    shadow_.forget();  // the brightest pixel of a cell may be another one now
  }
  const pc::Rect changed = shadow_.update(page);
  if (changed.empty() || cells_.empty()) return;
  // The cells whose pixels meet the changed rectangle: from the first that
  // ends past its left edge to the last that starts before its right edge.
  const auto first_past = [](const std::vector<int>& ends, int at) {
    return static_cast<int>(std::upper_bound(ends.begin(), ends.end(), at) - ends.begin());
  };
  const auto first_at_or_past = [](const std::vector<int>& starts, int at) {
    return static_cast<int>(std::lower_bound(starts.begin(), starts.end(), at) - starts.begin());
  };
  const CellRect cells{first_past(col_to_, changed.x0), first_past(row_to_, changed.y0),
                       first_at_or_past(col_from_, changed.x1),
                       first_at_or_past(row_from_, changed.y1)};
  if (cells.empty()) return;
  rasterize_cells(page, cells);
  if (unshown_.empty()) {
    unshown_ = cells;
  } else {
    unshown_ = {std::min(unshown_.c0, cells.c0), std::min(unshown_.r0, cells.r0),
                std::max(unshown_.c1, cells.c1), std::max(unshown_.r1, cells.r1)};
  }
}

void CellScreen::rasterize_cells(const PageView& page, CellRect cells) {
  for (int r = cells.r0; r < cells.r1; ++r) {
    Cell* const row = &cells_[static_cast<size_t>(r) * cols_];
    std::fill(row + cells.c0, row + cells.c1, Cell{0, 0});
  }
  const CellGrid grid = cell_grid(choice_.symbols);
  // The page's columns under these cells, copied a row of dots at a time.
  const int left = col_from_[cells.c0], width = col_to_[cells.c1 - 1] - left;
  for (int dy = cells.r0 * grid.dots_y; dy < cells.r1 * grid.dots_y; ++dy) {
    // A dot covers at least one pixel even when the picture has more dots than the page pixels.
    const int y0 = y_from_[dy], y1 = std::max(y_from_[dy + 1], y0 + 1);
    bool any = false;
    for (int y = y0; y < y1; ++y) {
      uint8_t* const line = dot_rows_.data() + static_cast<size_t>(y - y0) * width;
      pc::copy_row(page.pixels, y, line, left, left + width);
      any = any || std::any_of(line, line + width, [](uint8_t p) { return p != 0; });
    }
    if (!any) continue;
    Cell* const row = &cells_[static_cast<size_t>(dy / grid.dots_y) * cols_];
    for (int dx = cells.c0 * grid.dots_x; dx < cells.c1 * grid.dots_x; ++dx) {
      const int x0 = x_from_[dx], x1 = std::max(x_from_[dx + 1], x0 + 1);
      // The first of the brightest lit pixels, row by row, as the cell's colour goes by.
      uint8_t best = 0;
      for (int y = y0; y < y1; ++y) {
        const uint8_t* const line = dot_rows_.data() + static_cast<size_t>(y - y0) * width;
        for (int x = x0 - left; x < x1 - left; ++x) {
          const uint8_t p = line[x];
          if (p != 0 && (best == 0 || rank_[p] > rank_[best])) best = p;
        }
      }
      if (best == 0) continue;
      Cell& cell = row[dx / grid.dots_x];
      cell.dots |= dot_bit(choice_.symbols, dx % grid.dots_x, dy % grid.dots_y);
      if (cell.color == 0 || rank_[best] > rank_[cell.color]) cell.color = best;
    }
  }
}

void CellScreen::encode(const PageView& page, std::string& out) {
  if (!coded_ || coded_palette_ != *page.palette) {
    background_ = background((*page.palette)[0], choice_.colors, caps_);
    for (int i = 0; i < 16; ++i) {
      color_codes_[i] = foreground((*page.palette)[i], choice_.colors, caps_);
      // The 8 colours' codes start with the reset (for bold): the background again.
      if (choice_.colors == Colors::C8) color_codes_[i] += background_;
    }
    coded_palette_ = *page.palette;
    coded_ = true;
    full_ = true;  // the cells' colours are indices into the palette
  }
  if (too_small_) {
    if (full_) write_notice(caps_, term_cols_, term_rows_, out);  // it stays until the next resize
    full_ = false;
    return;
  }
  rasterize(page);
  const size_t start = begin_picture(caps_, out);
  if (full_) {
    // Once per resize or resume, never per frame; the line that says how to
    // end only in a row the picture leaves free, so it never covers the page.
    write_start(caps_, term_cols_, term_rows_, top_ + rows_ < term_rows_, out);
    std::fill(shown_.begin(), shown_.end(), Cell{0, 0});
    // Where there is a background colour, every cell of the picture is
    // written once in it: blanks too.
    if (!background_.empty()) std::fill(shown_.begin(), shown_.end(), Cell{0xFF, 0});
  }
  // Only the cells rasterized since the last picture can differ from it.
  const CellRect look = full_ ? CellRect{0, 0, cols_, rows_} : unshown_;
  unshown_ = {};
  int cursor_row = -1, cursor_col = -1;
  int current_color = -1;
  for (int r = look.r0; r < look.r1; ++r) {
    for (int c = look.c0; c < look.c1; ++c) {
      const size_t i = static_cast<size_t>(r) * cols_ + c;
      const Cell cell = cells_[i];
      if (!(cell != shown_[i])) continue;
      if (r != cursor_row || c != cursor_col) caps_.move(top_ + r, left_ + c, out);
      if (current_color < 0) {
        out += background_;  // once, before the first cell
        current_color = 0;
      }
      if (cell.dots == 0) {
        out += ' ';
      } else {
        if (cell.color != current_color) {
          out += color_codes_[cell.color & 15];
          current_color = cell.color;
        }
        append_glyph(choice_.symbols, cell.dots, out);
      }
      cursor_row = r;
      cursor_col = c + 1;
      shown_[i] = cell;
    }
  }
  end_picture(caps_, term_rows_, start, out);
  full_ = false;
}

}  // namespace displays
