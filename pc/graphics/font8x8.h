// The 8 x 8 bitmap font of OUTTEXTXY: one glyph for each printable ASCII
// character (32 to 126), drawn for this program. Row 0 is the top; bit 7 of
// a row is its leftmost pixel. Glyphs use a 7-pixel cell, the rightmost column
// and the bottom row being spacing except for descenders.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

using Glyph = std::array<uint8_t, 8>;

// The glyph of a character; a character outside 32..126 gets an empty cell.
const Glyph& glyph_of(uint8_t ch);

}  // namespace pc
