// The graticule and caption: where each piece lies, and that it covers the trace.
#include <gtest/gtest.h>

#include "pc/graphics/font8x8.h"
#include "scope/graticule.h"
#include "scope/trace.h"
#include "test_support.h"

namespace {

using scope::ScopeState;

// Draws the graticule on page 0 of a fresh graphics device and reads pixels back to check
// position, colour and what it covers. The fixture is built anew for each test, so each starts
// from a default ScopeState and its own device, and page() asks for the view again at each use,
// after the drawing calls. Order matters in the covering test, where the trace and a green line go
// down before DRAW_GRATICULE. The last test uses no fixture and checks text clipping directly on a
// device.
struct Furniture : testing::Test {
  ScopeState S;
  std::unique_ptr<pc::Graph> G = test::graph_in_graphics_mode();
  pc::PageView page() const { return G->page(0); }
};

TEST_F(Furniture, BorderAndAxesAreWhiteLinesAtTheirPlaces) {
  scope::DRAW_GRATICULE(S, *G);
  for (int x = 0; x < 640; ++x) {
    for (const int y : {0, 174, 349}) EXPECT_EQ(page().at(x, y), pc::WHITE) << x << "," << y;
  }
  for (int y = 0; y < 350; ++y) {
    for (const int x : {0, 319, 639}) EXPECT_EQ(page().at(x, y), pc::WHITE) << x << "," << y;
  }
  // Pixels diagonally next to two corners and the centre stay black, which shows that the lines
  // there are one pixel thick.
  EXPECT_EQ(page().at(1, 1), pc::BLACK);
  EXPECT_EQ(page().at(318, 173), pc::BLACK);
  EXPECT_EQ(page().at(638, 348), pc::BLACK);
}

TEST_F(Furniture, CaptionBoxOutline) {
  scope::DRAW_GRATICULE(S, *G);
  for (int x = 332; x <= 625; ++x) {
    EXPECT_EQ(page().at(x, 322), pc::WHITE);
    EXPECT_EQ(page().at(x, 343), pc::WHITE);
  }
  for (int y = 322; y <= 343; ++y) {
    EXPECT_EQ(page().at(332, y), pc::WHITE);
    EXPECT_EQ(page().at(625, y), pc::WHITE);
  }
  // One pixel beyond each side of the box, so an outline that is too large or too thick fails.
  EXPECT_EQ(page().at(331, 330), pc::BLACK);
  EXPECT_EQ(page().at(626, 330), pc::BLACK);
  EXPECT_EQ(page().at(400, 321), pc::BLACK);
  EXPECT_EQ(page().at(400, 344), pc::BLACK);
}

// The caption's pixels inside the box are exactly its two texts' glyphs.
TEST_F(Furniture, CaptionTextIsTheGlyphsAtTheirCells) {
  scope::DRAW_GRATICULE(S, *G);
  std::set<test::Pixel> expected;
  auto add_text = [&](int x, int y, std::string_view text) {
    for (const char c : text) {
      const auto& glyph = pc::glyph_of(static_cast<uint8_t>(c));
      for (int r = 0; r < 8; ++r) {
        for (int k = 0; k < 8; ++k) {
          // The top bit is the leftmost pixel: a row of 0x81 lights x and x + 7.
          if (glyph[r] & (0x80 >> k)) expected.insert({x + k, y + r});
        }
      }
      x += 8;
    }
  };
  add_text(scope::TITLE_X, scope::TITLE_Y, scope::TITLE);
  add_text(scope::CREDIT_X, scope::CREDIT_Y, scope::CREDIT);
  std::set<test::Pixel> inside;
  // The ranges stop one pixel inside the outline, whose white would otherwise count as text.
  // Comparing whole sets catches missing pixels as well as stray ones.
  for (int y = 323; y <= 342; ++y) {
    for (int x = 333; x <= 624; ++x) {
      if (page().at(x, y) == pc::WHITE) inside.insert({x, y});
    }
  }
  EXPECT_EQ(inside, expected);
}

TEST_F(Furniture, CoversTheTraceAndLetsItShowBetweenGlyphPixels) {
  // At PHASE 0 the trace runs through the origin: the centre pixel is on both axes.
  scope::DRAW_TRACE(S, *G);
  // Without green here first, finding white after the graticule would not show that anything was
  // covered.
  ASSERT_EQ(page().at(319, 174), pc::LIGHTGREEN);
  // A green line through the caption text.
  G->SETCOLOR(pc::LIGHTGREEN);
  // Spans the full inside width of the box on a row that crosses the title.
  G->LINE(333, 328, 624, 328);
  scope::DRAW_GRATICULE(S, *G);
  EXPECT_EQ(page().at(319, 174), pc::WHITE);
  int green = 0, white = 0;
  for (int x = 333; x <= 624; ++x) {
    green += page().at(x, 328) == pc::LIGHTGREEN;
    white += page().at(x, 328) == pc::WHITE;
  }
  EXPECT_GT(white, 0) << "the title's glyphs cover the line";
  EXPECT_GT(green, 0) << "the text is transparent between its pixels";
}

TEST(OutText, ClipsAtTheScreenEdgeAndSkipsUnknownCharacters) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::WHITE);
  // The first H covers columns -4 to 3 and the second 4 to 11, on rows -3 to 4, so what is visible
  // lies within x < 12 and y < 5.
  G->OUTTEXTXY(-4, -3, "HH");
  // Only columns 636 to 639 and rows 346 to 349 fit; the second H would start at 644, past the
  // edge.
  G->OUTTEXTXY(636, 346, "HH");
  G->OUTTEXTXY(100, 100, "\x01\x7f\xff");
  // The extremes of int16_t must not wrap round onto the page.
  G->OUTTEXTXY(-32768, 32767, "H");
  const auto lit = test::pixels_of(G->page(0), pc::WHITE);
  for (const auto& [x, y] : lit) {
    EXPECT_TRUE((x < 12 && y < 5) || (x >= 636 && y >= 346)) << x << "," << y;
  }
  // The loop above passes on an empty set, so this makes sure the clipped text drew something.
  EXPECT_FALSE(lit.empty());
}

}  // namespace
