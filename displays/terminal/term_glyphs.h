// What a terminal cell can show of the picture: a small grid of dots drawn
// as one character. Braille cells are 2 x 4 dots (square dots in a cell
// about twice as high as wide); block cells are 2 x 2 dots drawn with the
// half blocks every console font has; ASCII cells are 2 x 2 dots drawn with
// punctuation. Pure tables, no terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace displays {

// SIXEL and KITTY are no cells but pixels: the picture as an image in the
// terminal's graphics (pixel_screen.h).
enum class Symbols : uint8_t { BRAILLE, BLOCKS, ASCII, SIXEL, KITTY };
constexpr bool is_pixels(Symbols symbols) {
  return symbols == Symbols::SIXEL || symbols == Symbols::KITTY;
}

struct CellGrid {
  int dots_x, dots_y;  // dots per cell
};

CellGrid cell_grid(Symbols symbols);

// The bit of the dot at (column, row) of a cell; a cell's pattern is the OR
// of its lit dots' bits.
uint8_t dot_bit(Symbols symbols, int column, int row);

// Appends the character that shows `pattern` (never a blank one for a
// pattern with a lit dot): UTF-8 for braille and blocks, one byte for ASCII.
void append_glyph(Symbols symbols, uint8_t pattern, std::string& out);

// "braille", "blocks", "ascii", "sixel", "kitty"; parse_symbols is false
// for any other name.
std::string_view symbols_name(Symbols symbols);
bool parse_symbols(std::string_view name, Symbols& symbols);

}  // namespace displays
