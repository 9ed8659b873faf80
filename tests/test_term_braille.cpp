// The braille picture: its size and place, dots that never vanish, the cell
// colour, and pictures written as their changes only.
#include <gtest/gtest.h>

#include "displays/terminal/term_braille.h"
#include "term_screen.h"
#include "test_support.h"

namespace {

using displays::BrailleScreen;
using displays::TermColors;

// With cells taken as twice as tall as wide, a 4:3 picture needs 8 columns for 3 rows, and either
// side can be the limit. At 80 x 24 the rows decide: 24 * 8 / 3 = 64 columns. At 64 x 60 the
// columns decide: 64 * 3 / 8 = 24 rows. At 300 x 20 the 53.3 columns are cut to 53.
TEST(BrailleScreen, LargestFourByThreePictureThatFits) {
  const struct {
    int cols, rows, pic_cols, pic_rows;
  } cases[] = {{80, 24, 64, 24},  {200, 60, 160, 60}, {40, 12, 32, 12},
               {100, 30, 80, 30}, {64, 60, 64, 24},   {300, 20, 53, 20}};
  for (const auto& c : cases) {
    BrailleScreen s;
    s.resize(c.cols, c.rows);
    EXPECT_EQ(s.picture_cols(), c.pic_cols) << c.cols << "x" << c.rows;
    EXPECT_EQ(s.picture_rows(), c.pic_rows) << c.cols << "x" << c.rows;
    EXPECT_LE(s.picture_cols(), c.cols);
    EXPECT_LE(s.picture_rows(), c.rows);
  }
}

// A line of UTF-8 text as its code points.
std::vector<unsigned> code_points(const std::string& s) {
  // Input must be complete ASCII or three-byte sequences, which covers braille (U+2800 to U+28FF):
  // a byte of 0x80 or more is taken to start three. E2 A2 81 gives 0x2000 | 0x880 | 0x01 = 0x2881.
  std::vector<unsigned> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      out.push_back(b);
      i += 1;
    } else {
      out.push_back(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      i += 3;
    }
  }
  return out;
}

// Every lit pixel shows as a lit dot at every size, small ones included.
TEST(BrailleScreen, OnePixelLinesNeverVanish) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::LIGHTGREEN);
  G->LINE(0, 0, 639, 349);
  G->LINE(5, 200, 5, 210);
  G->LINE(100, 7, 500, 7);
  for (const auto& [cols, rows] : {std::pair{40, 12}, {80, 24}, {200, 60}, {400, 120}}) {
    BrailleScreen s;
    s.resize(cols, rows);
    // A cell holds 2 x 4 dots. At 80 x 24 the picture has 128 x 96 dots, far fewer than the page's
    // pixels; at 400 x 120 it has 640 x 480, more dot rows than pixel rows. The search below has
    // to hold for both.
    const int dots_x = 2 * s.picture_cols(), dots_y = 4 * s.picture_rows();
    const auto lines = test::screen_text(s, G->page(0), cols, rows);
    const int left = (cols - s.picture_cols()) / 2, top = (rows - s.picture_rows()) / 2;
    for (const auto& [x, y] : test::pixels_of(G->page(0), pc::LIGHTGREEN)) {
      // The dot over this pixel: the last whose first pixel is not past it.
      int dx = 0, dy = 0;
      while ((dx + 1) * 640 / dots_x <= x) ++dx;
      while ((dy + 1) * 350 / dots_y <= y) ++dy;
      // At 80 x 24, pixel (5, 200) lies under dot (1, 55): column 8 + 1 / 2 = 8 and row 55 / 4 =
      // 13, with bit[3][1] = 0x80 expected in that cell.
      const auto cells = code_points(lines[static_cast<size_t>(top + dy / 4)]);
      const size_t at = static_cast<size_t>(left + dx / 2);
      ASSERT_LT(at, cells.size()) << x << "," << y << " at " << cols << "x" << rows;
      const unsigned cp = cells[at];
      static constexpr unsigned bit[4][2] = {
          {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
      EXPECT_TRUE((cp - 0x2800) & bit[dy % 4][dx % 2])
          << x << "," << y << " at " << cols << "x" << rows;
    }
  }
}

TEST(BrailleScreen, CellTakesItsBrightestPixelsColour) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::LIGHTGREEN);
  G->LINE(0, 100, 639, 100);
  G->SETCOLOR(pc::WHITE);
  // Rows 100 and 101 fall in the same row of cells (14.6 pixels high at this size), and both lines
  // span the page, so no cell has green without white.
  G->LINE(0, 101, 639, 101);
  BrailleScreen s(TermColors::TRUECOLOR);
  s.resize(80, 24);
  std::string out;
  s.encode(G->page(0), out);
  EXPECT_NE(out.find("\x1b[38;2;255;255;255m"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[38;2;85;255;85m"), std::string::npos) << "white wins over green";
  BrailleScreen indexed(TermColors::INDEXED_256);
  indexed.resize(80, 24);
  // The white line has to go first, or it would win again and the green code would not be written.
  G->CLEARDEVICE();
  G->SETCOLOR(pc::LIGHTGREEN);
  G->LINE(0, 100, 639, 100);
  out.clear();
  indexed.encode(G->page(0), out);
  // 85 is nearest to the cube's level 1 (95) and 255 is level 5, so the index is 16 + 36 * 1 + 6 *
  // 5 + 1 = 83.
  EXPECT_NE(out.find("\x1b[38;5;83m"), std::string::npos)
      << out.substr(0, 80);  // 55FF55 in the cube
}

TEST(BrailleScreen, ACellOfDotsOfTwoColoursTakesTheBrighterInEitherOrder) {
  // At 80 x 24 a dot covers 5 x 3.6 pixels and a cell 2 x 4 dots: (0, 0)
  // and (5, 10) are two dots of the first cell (its top left and bottom
  // right), scanned in that order.
  const struct {
    uint8_t first, second;
  } cases[] = {{pc::WHITE, pc::LIGHTGREEN}, {pc::LIGHTGREEN, pc::WHITE}};
  for (const auto& c : cases) {
    auto G = test::graph_in_graphics_mode();
    G->SETCOLOR(c.first);
    G->LINE(0, 0, 0, 0);
    G->SETCOLOR(c.second);
    G->LINE(5, 10, 5, 10);
    BrailleScreen s(TermColors::TRUECOLOR);
    // 64 columns give the same 64 x 24 picture as 80 do, but with no margin.
    s.resize(64, 24);
    std::string out;
    s.encode(G->page(0), out);
    // U+2881 is 0x2800 + 0x01 (top left) + 0x80 (bottom right). Matching the colour and the
    // character together proves that both dots share one cell.
    EXPECT_NE(out.find("\x1b[38;2;255;255;255m\u2881"), std::string::npos)
        << "one cell, two dots, white; first colour " << int{c.first};
    EXPECT_EQ(out.find("\x1b[38;2;85;255;85m"), std::string::npos);
  }
}

TEST(BrailleScreen, PicturesAreWrittenAsTheirChanges) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::WHITE);
  G->RECTANGLE(0, 0, 639, 349);
  BrailleScreen s;
  s.resize(200, 60);
  std::string first, same, changed;
  s.encode(G->page(0), first);
  EXPECT_EQ(first.rfind("\x1b[?2026h", 0), 0u) << "inside synchronized output";
  EXPECT_NE(first.find("\x1b[2J"), std::string::npos) << "the first picture starts clean";
  EXPECT_TRUE(first.ends_with("\x1b[?2026l"));
  s.encode(G->page(0), same);
  EXPECT_EQ(same, "\x1b[?2026h\x1b[?2026l") << "nothing changed, nothing written";
  // A single pixel in the empty middle of the rectangle, so one cell differs from the picture
  // before.
  G->LINE(320, 175, 320, 175);
  s.encode(G->page(0), changed);
  EXPECT_EQ(changed.find("\x1b[2J"), std::string::npos) << "never a clear per frame";
  EXPECT_LT(changed.size(), 60u) << "one cell: the markers, a move, a colour and one character";
  // Makes the next picture a full one again, though the page is the same as last time.
  s.invalidate();
  std::string again;
  s.encode(G->page(0), again);
  EXPECT_NE(again.find("\x1b[2J"), std::string::npos);
}

}  // namespace
