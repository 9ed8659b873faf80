// Rasterizing the page into cells of dots and encoding the changes.
#include "displays/terminal/term_braille.h"

#include <algorithm>
#include <array>

namespace displays {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;

// Weighs red 2, green 5 and blue 1, so the sum runs from 0 to 2040 and only its order matters:
// 0x00AA00 gives 850, 0xAA0000 340 and 0x0000AA 170.
int luminance(uint32_t rgb) {
  return 2 * static_cast<int>((rgb >> 16) & 0xFF) + 5 * static_cast<int>((rgb >> 8) & 0xFF) +
         static_cast<int>(rgb & 0xFF);
}

// `text` cut to `width` columns and centred in them.
std::string centred(const std::string& text, int width) {
  // A negative width counts as 0 and gives an empty string. Only the left is padded, rounding
  // down: 8 characters in 21 columns get 6 spaces in front. Length is counted in bytes, which
  // equals columns for ASCII text.
  const size_t w = static_cast<size_t>(std::max(width, 0));
  if (text.size() >= w) return text.substr(0, w);
  return std::string((w - text.size()) / 2, ' ') + text;
}

}  // namespace

std::string CellScreen::hint_line() const {
  // Only in a row the picture leaves free, so it never covers the page.
  constexpr std::string_view HINT = "Esc ends   Ctrl-\\ breaks off";
  // top_ + rows_ is the first row below the picture. On 80 x 24 the picture takes all 24 rows, so
  // there is no hint; on 80 x 40 that row is 35 and the hint has room.
  if (too_small_ || top_ + rows_ >= term_rows_ || static_cast<int>(HINT.size()) > term_cols_) {
    return {};
  }
  return centred(std::string(HINT), term_cols_);
}

std::vector<std::string> CellScreen::notice_lines() const {
  std::vector<std::string> lines = {
      "Terminal " + std::to_string(term_cols_) + " x " + std::to_string(term_rows_),
      "needs " + std::to_string(MIN_COLS) + " x " + std::to_string(MIN_ROWS), "Esc ends"};
  // A terminal with fewer rows than lines keeps the first ones, so encode_notice and screen_text
  // never place a line outside it.
  lines.resize(std::min(lines.size(), static_cast<size_t>(std::max(term_rows_, 0))));
  for (std::string& line : lines) line = centred(line, term_cols_);
  return lines;
}

void CellScreen::resize(int cols, int rows) {
  term_cols_ = cols;
  term_rows_ = rows;
  too_small_ = cols < MIN_COLS || rows < MIN_ROWS;
  full_ = true;
  if (too_small_) {
    cols_ = rows_ = left_ = top_ = 0;
    cells_.clear();
    shown_.clear();
    return;
  }
  // Cells are twice as high as wide: a picture of pc x pr cells is 4:3 when pc = 8 pr / 3.
  rows_ = std::max(1, std::min(rows, cols * 3 / 8));
  // Adding 1 before dividing by 3 rounds to the nearest column: 13 rows give 105 / 3 = 35. On 80 x
  // 24 the picture gets 64 x 24 cells, with left_ 8 and top_ 0.
  cols_ = std::max(1, std::min(cols, (rows_ * 8 + 1) / 3));
  left_ = (cols - cols_) / 2;
  top_ = (rows - rows_) / 2;
  const CellGrid grid = cell_grid(choice_.symbols);
  const int dots_x = grid.dots_x * cols_, dots_y = grid.dots_y * rows_;
  x_from_.resize(dots_x + 1);
  y_from_.resize(dots_y + 1);
  // Entry d is where dot d starts and entry d + 1 where it ends; the extra element ends the last
  // dot. With 96 dots down 350 page rows the starts run 0, 3, 7, 10, so the dots meet without
  // gaps.
  for (int d = 0; d <= dots_x; ++d) x_from_[d] = d * PAGE_WIDTH / dots_x;
  for (int d = 0; d <= dots_y; ++d) y_from_[d] = d * PAGE_HEIGHT / dots_y;
  cells_.assign(static_cast<size_t>(cols_) * rows_, Cell{0, 0});
  shown_ = cells_;
}

void CellScreen::rasterize(const PageView& page) {
  std::array<int, 16> rank{};
  for (int i = 0; i < 16; ++i) rank[i] = luminance((*page.palette)[i]);
  // The loop below only adds dots, so those of the last page have to go first.
  std::fill(cells_.begin(), cells_.end(), Cell{0, 0});
  const CellGrid grid = cell_grid(choice_.symbols);
  const int dots_y = grid.dots_y * rows_, dots_x = grid.dots_x * cols_;
  for (int dy = 0; dy < dots_y; ++dy) {
    // A dot covers at least one pixel even when the picture has more dots than the page pixels.
    const int y0 = y_from_[dy], y1 = std::max(y_from_[dy + 1], y0 + 1);
    Cell* row = &cells_[static_cast<size_t>(dy / grid.dots_y) * cols_];
    for (int dx = 0; dx < dots_x; ++dx) {
      const int x0 = x_from_[dx], x1 = std::max(x_from_[dx + 1], x0 + 1);
      uint8_t best = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const uint8_t p = page.at(x, y);
          // Index 0 is background whatever colour the palette gives it; any other index lights the
          // dot. On equal rank the first pixel found stays.
          if (p != 0 && (best == 0 || rank[p] > rank[best])) best = p;
        }
      }
      if (best == 0) continue;
      Cell& cell = row[dx / grid.dots_x];
      cell.dots |= dot_bit(choice_.symbols, dx % grid.dots_x, dy % grid.dots_y);
      // The cell has one colour for all its dots, so the brightest dot decides; 0 means that no
      // dot has set it yet.
      if (cell.color == 0 || rank[best] > rank[cell.color]) cell.color = best;
    }
  }
}

int CellScreen::lit_cells() const {
  // Counts shown_, the cells as encode left them, so a call to screen_text doesn't alter the
  // result.
  return static_cast<int>(
      std::count_if(shown_.begin(), shown_.end(), [](const Cell& c) { return c.dots != 0; }));
}

void CellScreen::encode_notice(std::string& out) {
  if (!full_) return;  // it stays until the next resize
  out += caps_.reset;
  out += caps_.clear;
  const std::vector<std::string> lines = notice_lines();
  const int first = (term_rows_ - static_cast<int>(lines.size())) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    caps_.move(first + static_cast<int>(i), 0, out);
    out += lines[i];
  }
  full_ = false;
}

void CellScreen::encode(const PageView& page, std::string& out) {
  if (!coded_ || coded_palette_ != *page.palette) {
    for (int i = 0; i < 16; ++i)
      color_codes_[i] = foreground((*page.palette)[i], choice_.colors, caps_);
    coded_palette_ = *page.palette;
    coded_ = true;
    full_ = true;  // the cells' colours are indices into the palette
  }
  if (too_small_) {
    encode_notice(out);
    return;
  }
  rasterize(page);
  const size_t start = out.size();
  out += caps_.sync_begin;
  // Marks the end of the opening marker. If only the closing marker has followed by the end, out
  // is cut back to start and an unchanged page adds no bytes.
  const size_t empty = out.size();
  if (full_) {
    out += caps_.reset;
    out += caps_.clear;  // once per resize or resume, never per frame
    // A cleared screen equals empty cells, so the loop below then writes just the lit ones.
    std::fill(shown_.begin(), shown_.end(), Cell{0, 0});
    if (const std::string hint = hint_line(); !hint.empty()) {
      caps_.move(term_rows_ - 1, 0, out);
      out += caps_.dim;  // faint where it can be: it is not part of the picture
      out += hint;
      out += caps_.reset;
    }
  }
  int cursor_row = -1, cursor_col = -1;
  // No colour is assumed, so the first glyph sends its code whatever the previous picture ended
  // with.
  int current_color = -1;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      const size_t i = static_cast<size_t>(r) * cols_ + c;
      const Cell cell = cells_[i];
      if (!(cell != shown_[i])) continue;
      // Writing a cell leaves the cursor one column on, so a run of changed cells in a row costs a
      // single move.
      if (r != cursor_row || c != cursor_col) caps_.move(top_ + r, left_ + c, out);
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
  // A cursor that cannot be hidden waits at the bottom left, off the picture.
  if (caps_.hide_cursor.empty() && out.size() > empty) caps_.move(term_rows_ - 1, 0, out);
  out += caps_.sync_end;
  if (out.size() == empty + caps_.sync_end.size()) out.resize(start);  // nothing changed
  full_ = false;
}

std::vector<std::string> CellScreen::screen_text(const PageView& page) {
  std::vector<std::string> lines(static_cast<size_t>(std::max(term_rows_, 0)));
  if (too_small_) {
    const std::vector<std::string> notice = notice_lines();
    const size_t first = (lines.size() - notice.size()) / 2;
    for (size_t i = 0; i < notice.size(); ++i) {
      lines[first + i] = notice[i];
      lines[first + i].erase(lines[first + i].find_last_not_of(' ') + 1);
    }
    return lines;
  }
  // Fills cells_ but leaves shown_ alone, so the next encode still finds the differences from what
  // the terminal shows.
  rasterize(page);
  for (int r = 0; r < rows_; ++r) {
    std::string& line = lines[static_cast<size_t>(top_ + r)];
    line.assign(static_cast<size_t>(left_), ' ');
    for (int c = 0; c < cols_; ++c) {
      const Cell& cell = cells_[static_cast<size_t>(r) * cols_ + c];
      if (cell.dots == 0) {
        line += ' ';
      } else {
        append_glyph(choice_.symbols, cell.dots, line);
      }
    }
    // On a blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
  }
  if (const std::string hint = hint_line(); !hint.empty()) lines.back() = hint;
  return lines;
}

}  // namespace displays
