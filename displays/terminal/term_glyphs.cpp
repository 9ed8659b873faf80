// The cell characters, as tables by dot pattern.
#include "displays/terminal/term_glyphs.h"

#include <array>

namespace displays {
namespace {

// Braille: Unicode's dot numbering, by dot position (column 0..1, row 0..3).
constexpr uint8_t BRAILLE_BIT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// Blocks and ASCII: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
constexpr uint8_t QUAD_BIT[2][2] = {{0x01, 0x02}, {0x04, 0x08}};

// The half blocks of the console fonts (upper, lower, left, right, full):
// a pattern takes the smallest that covers all its dots.
constexpr std::array<std::string_view, 16> BLOCK = {
    " ",                                                // none
    "\u2580",                                           // top left: upper half
    "\u2580",                                           // top right
    "\u2580",                                           // top
    "\u2584",                                           // bottom left: lower half
    "\u258C",                                           // left: left half
    "\u2588",                                           // top right, bottom left: full
    "\u2588",                                           // three
    "\u2584",                                           // bottom right
    "\u2588",                                           // top left, bottom right: full
    "\u2590",                                           // right: right half
    "\u2588", "\u2584", "\u2588", "\u2588", "\u2588"};  // bottom, and the rest full

// Plain ASCII that follows the dots: ticks above, points below, bars at the
// sides, slashes for diagonals, + where three dots meet, # for all four.
constexpr std::array<char, 16> ASCII = {' ', '`',  '\'', '-', ',', '|', '/', '+',
                                        '.', '\\', '|',  '+', '_', '+', '+', '#'};

}  // namespace

CellGrid cell_grid(Symbols symbols) {
  return symbols == Symbols::BRAILLE ? CellGrid{2, 4} : CellGrid{2, 2};
}

uint8_t dot_bit(Symbols symbols, int column, int row) {
  return symbols == Symbols::BRAILLE ? BRAILLE_BIT[row][column] : QUAD_BIT[row][column];
}

void append_glyph(Symbols symbols, uint8_t pattern, std::string& out) {
  switch (symbols) {
    case Symbols::BRAILLE: {
      if (pattern == 0) {
        out += ' ';  // the blank braille cell would be a box in fonts without braille
        return;
      }
      const unsigned cp = 0x2800u + pattern;
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
      return;
    }
    case Symbols::BLOCKS:
      out += BLOCK[pattern & 15];
      return;
    case Symbols::ASCII:
    case Symbols::SIXEL:
    case Symbols::KITTY:
      out += ASCII[pattern & 15];
      return;
  }
}

std::string_view symbols_name(Symbols symbols) {
  switch (symbols) {
    case Symbols::BRAILLE:
      return "braille";
    case Symbols::BLOCKS:
      return "blocks";
    case Symbols::ASCII:
      return "ascii";
    case Symbols::SIXEL:
      return "sixel";
    case Symbols::KITTY:
      return "kitty";
  }
  return "";
}

bool parse_symbols(std::string_view name, Symbols& symbols) {
  for (Symbols s :
       {Symbols::BRAILLE, Symbols::BLOCKS, Symbols::ASCII, Symbols::SIXEL, Symbols::KITTY}) {
    if (name == symbols_name(s)) {
      symbols = s;
      return true;
    }
  }
  return false;
}

}  // namespace displays
