// The line rule and its clipping, against a brute-force reference that tests
// every pixel of the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "line_reference.h"
#include "pc/graphics/line.h"
#include "test_support.h"

namespace {

using test::Pixel;
using test::reference_line;

std::vector<Pixel> drawn(int x0, int y0, int x1, int y1, int w, int h) {
  std::vector<Pixel> out;
  pc::draw_line(x0, y0, x1, y1, w, h, [&](int x, int y) { out.push_back({x, y}); });
  return out;
}

struct LineCase {
  int x0, y0, x1, y1;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
}

class LineRule : public testing::TestWithParam<LineCase> {};

TEST_P(LineRule, MatchesReferenceFromBothEnds) {
  const auto [x0, y0, x1, y1] = GetParam();
  for (const auto& [w, h] : {std::pair{640, 350}, std::pair{17, 11}}) {
    const auto forward = drawn(x0, y0, x1, y1, w, h);
    const auto backward = drawn(x1, y1, x0, y0, w, h);
    const std::set<Pixel> f(forward.begin(), forward.end());
    EXPECT_EQ(f.size(), forward.size()) << "a pixel plotted twice";
    EXPECT_EQ(f, reference_line(x0, y0, x1, y1, w, h)) << w << "x" << h;
    EXPECT_EQ(f, std::set<Pixel>(backward.begin(), backward.end()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineRule,
    testing::Values(LineCase{5, 5, 5, 5},          // one pixel
                    LineCase{0, 0, 10, 5},         // ties at odd columns go to the smaller y
                    LineCase{0, 5, 10, 0},         // falling: ties still to the smaller y
                    LineCase{3, 0, 4, 9},          // steep: ties to the smaller x
                    LineCase{0, 0, 7, 7},          // diagonal, |dx| = |dy| counts as x-major
                    LineCase{0, 174, 639, 174},    // the horizontal axis
                    LineCase{319, 0, 319, 349},    // the vertical axis
                    LineCase{-50, -20, 700, 400},  // both ends off the screen
                    LineCase{-32768, 174, 32767, 175}, LineCase{-32768, -32768, 32767, 32767},
                    LineCase{32767, -32768, -32768, 32767},
                    LineCase{319, -32768, 320, 32767},   // steep and huge: a few pixels
                    LineCase{-32768, 300, -30000, 100},  // entirely off to the left
                    LineCase{100, -5, 200, -1}),         // entirely above
    [](const testing::TestParamInfo<LineCase>& info) {
      auto n = [](int v) { return (v < 0 ? "m" : "") + std::to_string(v < 0 ? -int64_t{v} : v); };
      const LineCase& c = info.param;
      return n(c.x0) + "_" + n(c.y0) + "_to_" + n(c.x1) + "_" + n(c.y1);
    });

TEST(LineRule, RandomLinesMatchReference) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> small(-30, 50), any(-32768, 32767), column(0, 16), row(0, 10);
  for (int i = 0; i < 4000; ++i) {
    // A quarter of them with both ends on the screen, which take a path of their own.
    auto& d = (i % 4 == 0) ? any : small;
    auto& dx = (i % 4 == 1) ? column : d;
    auto& dy = (i % 4 == 1) ? row : d;
    const int x0 = dx(rng), y0 = dy(rng), x1 = dx(rng), y1 = dy(rng);
    const auto got = drawn(x0, y0, x1, y1, 17, 11);
    ASSERT_EQ(std::set<Pixel>(got.begin(), got.end()), reference_line(x0, y0, x1, y1, 17, 11))
        << x0 << "," << y0 << " - " << x1 << "," << y1;
  }
}

// Every byte of both pages after one line drawn through the graphics layer
// on page 0: the reference's pixels and nothing else, padding included (a
// fast path that overran its clip would write into the next strip, the
// padding rows or page 1, all inside the object where no sanitizer looks).
void expect_only_the_reference(int x0, int y0, int x1, int y1) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::WHITE);
  G->LINE(static_cast<int16_t>(x0), static_cast<int16_t>(y0), static_cast<int16_t>(x1),
          static_cast<int16_t>(y1));
  std::vector<uint8_t> want(pc::PAGE_BYTES, pc::BLACK);
  for (const auto& [x, y] : reference_line(x0, y0, x1, y1, 640, 350)) {
    want[static_cast<size_t>(pc::pixel_offset(x, y))] = pc::WHITE;
  }
  const std::vector<uint8_t> page0(G->page(0).pixels, G->page(0).pixels + pc::PAGE_BYTES);
  const std::vector<uint8_t> page1(G->page(1).pixels, G->page(1).pixels + pc::PAGE_BYTES);
  EXPECT_TRUE(page0 == want) << x0 << "," << y0 << " - " << x1 << "," << y1;
  EXPECT_TRUE(std::all_of(page1.begin(), page1.end(), [](uint8_t b) { return b == 0; }))
      << x0 << "," << y0 << " - " << x1 << "," << y1 << " reached page 1";
}

TEST(GraphLines, RowsAndColumnsClipLikeTheLineRule) {
  // Ends at the edges, just past them and far outside, in both directions.
  const int xs[] = {-32768, -1, 0, 1, 638, 639, 640, 32767};
  const int ys[] = {-32768, -1, 0, 1, 348, 349, 350, 32767};
  for (const int y : {-1, 0, 174, 349, 350}) {
    for (const int a : xs) {
      for (const int b : xs) expect_only_the_reference(a, y, b, y);
    }
  }
  for (const int x : {-1, 0, 15, 16, 319, 639, 640}) {
    for (const int a : ys) {
      for (const int b : ys) expect_only_the_reference(x, a, x, b);
    }
  }
}

TEST(LineRule, CostIsBoundedByTheScreenNotTheLine) {
  // The whole 16-bit range in x: only the 640 columns on the screen are visited.
  int plotted = 0;
  pc::draw_line(-32768, 174, 32767, 174, 640, 350, [&](int, int) { ++plotted; });
  EXPECT_EQ(plotted, 640);
}

}  // namespace
