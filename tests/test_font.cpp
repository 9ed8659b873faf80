// The 8 x 8 font: every printable character has a distinct glyph within the
// cell conventions, and the whole set renders to a picture for a look.
#include <gtest/gtest.h>

#include <map>

#include "machine/font8x8.h"
#include "output/png.h"
#include "test_support.h"

namespace {

using machine::glyph_of;

TEST(Font, EveryPrintableCharacterHasADistinctGlyph) {
  std::map<machine::Glyph, int> seen;
  for (int ch = 33; ch <= 126; ++ch) {
    const auto& g = glyph_of(static_cast<uint8_t>(ch));
    EXPECT_NE(g, machine::Glyph{}) << static_cast<char>(ch) << " is empty";
    const auto [it, fresh] = seen.emplace(g, ch);
    EXPECT_TRUE(fresh) << static_cast<char>(ch) << " looks like " << static_cast<char>(it->second);
  }
  EXPECT_EQ(glyph_of(' '), machine::Glyph{});
}

TEST(Font, CharactersOutsideTheTableAreEmptyCells) {
  for (const int ch : {0, 1, 27, 31, 127, 128, 200, 255}) {
    EXPECT_EQ(glyph_of(static_cast<uint8_t>(ch)), machine::Glyph{}) << ch;
  }
}

TEST(Font, SpacingColumnAndRowStayClearExceptForDescenders) {
  const std::string descenders = "gjpqy,;_";
  for (int ch = 32; ch <= 126; ++ch) {
    const auto& g = glyph_of(static_cast<uint8_t>(ch));
    if (ch != '_') {
      for (int r = 0; r < 8; ++r) EXPECT_EQ(g[r] & 1, 0) << static_cast<char>(ch) << " row " << r;
    }
    if (descenders.find(static_cast<char>(ch)) == std::string::npos) {
      EXPECT_EQ(g[7], 0) << static_cast<char>(ch) << " uses the bottom row";
    }
  }
  for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
    const auto& g = glyph_of(static_cast<uint8_t>(c));
    EXPECT_NE(g[0], 0) << c << " is not 7 rows high";
    EXPECT_NE(g[6], 0) << c << " is not 7 rows high";
  }
}

// The character set, white on black, four times its size in each direction,
// at tests' working folder as charset.png: for looking at, not for asserting.
TEST(Font, RenderCharacterSetPicture) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(machine::WHITE);
  for (int row = 0; row < 3; ++row) {
    std::string line;
    for (int ch = 32 + row * 32; ch < 32 + (row + 1) * 32 && ch <= 126; ++ch)
      line += static_cast<char>(ch);
    G->OUTTEXTXY(8, static_cast<int16_t>(8 + row * 12), line);
  }
  G->OUTTEXTXY(8, 52, "0O 1lI 5S 8B 2Z 6b 9g rn m w vy");
  std::string error;
  EXPECT_TRUE(output::write_png("charset.png", G->page(0), error)) << error;
}

}  // namespace
