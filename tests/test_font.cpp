// The 8 x 8 font: every printable character has a distinct glyph within the
// cell conventions, and text lights exactly its glyphs wherever it stands.
#include <gtest/gtest.h>

#include <map>

#include "pc/graphics/font8x8.h"
#include "test_support.h"

namespace {

using pc::glyph_of;

TEST(Font, EveryPrintableCharacterHasADistinctGlyph) {
  std::map<pc::Glyph, int> seen;
  for (int ch = 33; ch <= 126; ++ch) {
    const auto& g = glyph_of(static_cast<uint8_t>(ch));
    EXPECT_NE(g, pc::Glyph{}) << static_cast<char>(ch) << " is empty";
    const auto [it, fresh] = seen.emplace(g, ch);
    EXPECT_TRUE(fresh) << static_cast<char>(ch) << " looks like " << static_cast<char>(it->second);
  }
  EXPECT_EQ(glyph_of(' '), pc::Glyph{});
}

TEST(Font, CharactersOutsideTheTableAreEmptyCells) {
  for (const int ch : {0, 1, 27, 31, 127, 128, 200, 255}) {
    EXPECT_EQ(glyph_of(static_cast<uint8_t>(ch)), pc::Glyph{}) << ch;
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

// Every character at every place in a strip: the glyph is blended a row at
// a time, in one word or (across a strip's edge) two, and must light its
// glyph's pixels and no others.
TEST(Font, TextAtEveryAlignmentLightsExactlyItsGlyphs) {
  std::string all;
  for (int ch = 32; ch <= 126; ++ch) all += static_cast<char>(ch);
  for (int x = 0; x < 16; ++x) {
    auto G = test::graph_in_graphics_mode();
    G->SETCOLOR(pc::WHITE);
    const int top = 40 + x;
    G->OUTTEXTXY(static_cast<int16_t>(x), static_cast<int16_t>(top), all.substr(0, 79));
    G->OUTTEXTXY(static_cast<int16_t>(x), static_cast<int16_t>(top + 10), all.substr(79));
    std::set<test::Pixel> want;
    for (size_t i = 0; i < all.size(); ++i) {
      const int left = x + 8 * static_cast<int>(i % 79), y = top + (i < 79 ? 0 : 10);
      const auto& g = glyph_of(static_cast<uint8_t>(all[i]));
      for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
          if ((g[r] & (0x80 >> c)) && left + c < 640) want.insert({left + c, y + r});
        }
      }
    }
    EXPECT_EQ(test::pixels_of(G->page(0), pc::WHITE), want) << "at x " << x;
  }
}

}  // namespace
