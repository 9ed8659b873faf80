// Rasterizing the page into braille cells and encoding the changes.
#include "displays/terminal/term_braille.h"

#include <algorithm>
#include <array>

namespace displays {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;

// Braille dot bits by dot position (column 0..1, row 0..3).
constexpr uint8_t DOT_BIT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

int luminance(uint32_t rgb) {
  return 2 * static_cast<int>((rgb >> 16) & 0xFF) + 5 * static_cast<int>((rgb >> 8) & 0xFF) +
         static_cast<int>(rgb & 0xFF);
}

void append_utf8_braille(uint8_t dots, std::string& out) {
  const unsigned cp = 0x2800u + dots;
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

void append_number(int n, std::string& out) { out += std::to_string(n); }

// The nearest colour of the 6 x 6 x 6 cube of the 256-colour palette.
int cube_index(uint32_t rgb) {
  auto level = [](int v) {
    constexpr std::array<int, 6> steps = {0, 95, 135, 175, 215, 255};
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(steps[i] - v) < std::abs(steps[best] - v)) best = i;
    }
    return best;
  };
  return 16 + 36 * level((rgb >> 16) & 0xFF) + 6 * level((rgb >> 8) & 0xFF) + level(rgb & 0xFF);
}

}  // namespace

std::string BrailleScreen::hint_line() const {
  // Only in a row the picture leaves free, so it never covers the page.
  constexpr std::string_view HINT = "Esc ends   Ctrl-\\ breaks off";
  if (top_ + rows_ >= term_rows_ || static_cast<int>(HINT.size()) > term_cols_) return {};
  const size_t pad = (static_cast<size_t>(term_cols_) - HINT.size()) / 2;
  return std::string(pad, ' ') + std::string(HINT);
}

void BrailleScreen::resize(int cols, int rows) {
  term_cols_ = cols;
  term_rows_ = rows;
  // Dots are square: a picture of pc x pr cells is 2 pc x 4 pr dots, 4:3 when pc = 8 pr / 3.
  rows_ = std::max(1, std::min(rows, cols * 3 / 8));
  cols_ = std::max(1, std::min(cols, (rows_ * 8 + 1) / 3));
  left_ = (cols - cols_) / 2;
  top_ = (rows - rows_) / 2;
  const int dots_x = 2 * cols_, dots_y = 4 * rows_;
  x_from_.resize(dots_x + 1);
  y_from_.resize(dots_y + 1);
  for (int d = 0; d <= dots_x; ++d) x_from_[d] = d * PAGE_WIDTH / dots_x;
  for (int d = 0; d <= dots_y; ++d) y_from_[d] = d * PAGE_HEIGHT / dots_y;
  cells_.assign(static_cast<size_t>(cols_) * rows_, Cell{0, 0});
  shown_ = cells_;
  full_ = true;
}

void BrailleScreen::rasterize(const PageView& page) {
  std::array<int, 16> rank{};
  for (int i = 0; i < 16; ++i) rank[i] = luminance((*page.palette)[i]);
  std::fill(cells_.begin(), cells_.end(), Cell{0, 0});
  const int dots_y = 4 * rows_, dots_x = 2 * cols_;
  for (int dy = 0; dy < dots_y; ++dy) {
    // A dot covers at least one pixel even when the picture has more dots than the page pixels.
    const int y0 = y_from_[dy], y1 = std::max(y_from_[dy + 1], y0 + 1);
    Cell* row = &cells_[static_cast<size_t>(dy / 4) * cols_];
    for (int dx = 0; dx < dots_x; ++dx) {
      const int x0 = x_from_[dx], x1 = std::max(x_from_[dx + 1], x0 + 1);
      uint8_t best = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const uint8_t p = page.at(x, y);
          if (p != 0 && (best == 0 || rank[p] > rank[best])) best = p;
        }
      }
      if (best == 0) continue;
      Cell& cell = row[dx / 2];
      cell.dots |= DOT_BIT[dy % 4][dx % 2];
      if (cell.color == 0 || rank[best] > rank[cell.color]) cell.color = best;
    }
  }
}

void BrailleScreen::color_code(uint8_t color, const Palette& palette, std::string& out) const {
  const uint32_t rgb = palette[color & 15];
  if (colors_ == TermColors::TRUECOLOR) {
    out += "\x1b[38;2;";
    append_number(static_cast<int>(rgb >> 16), out);
    out += ';';
    append_number(static_cast<int>((rgb >> 8) & 0xFF), out);
    out += ';';
    append_number(static_cast<int>(rgb & 0xFF), out);
    out += 'm';
  } else {
    out += "\x1b[38;5;";
    append_number(cube_index(rgb), out);
    out += 'm';
  }
}

void BrailleScreen::encode(const PageView& page, std::string& out) {
  rasterize(page);
  out += "\x1b[?2026h";
  if (full_) {
    out += "\x1b[0m\x1b[2J";  // once per resize or resume, never per frame
    std::fill(shown_.begin(), shown_.end(), Cell{0, 0});
    if (const std::string hint = hint_line(); !hint.empty()) {
      out += "\x1b[";
      append_number(term_rows_, out);
      out += ';';
      append_number(1, out);
      out += "H\x1b[2m";  // faint: it is not part of the picture
      out += hint;
      out += "\x1b[0m";
    }
  }
  int cursor_row = -1, cursor_col = -1;
  int current_color = -1;
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      const size_t i = static_cast<size_t>(r) * cols_ + c;
      const Cell cell = cells_[i];
      if (!(cell != shown_[i])) continue;
      if (r != cursor_row || c != cursor_col) {
        out += "\x1b[";
        append_number(top_ + r + 1, out);
        out += ';';
        append_number(left_ + c + 1, out);
        out += 'H';
      }
      if (cell.dots == 0) {
        out += ' ';
      } else {
        if (cell.color != current_color) {
          color_code(cell.color, *page.palette, out);
          current_color = cell.color;
        }
        append_utf8_braille(cell.dots, out);
      }
      cursor_row = r;
      cursor_col = c + 1;
      shown_[i] = cell;
    }
  }
  out += "\x1b[?2026l";
  full_ = false;
}

}  // namespace displays
