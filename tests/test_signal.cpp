// The path the beam keeps of the current position on each page, and its walk
// along it into samples: exact integers, the same on every processor.
#include <gtest/gtest.h>

#include <vector>

#include "beamed_graph.h"
#include "sound/signal.h"
#include "test_support.h"

namespace {

using pc::PathPoint;
using sound::Sample;

// --- The path the beam keeps -------------------------------------------------

TEST(BeamPath, HoldsTheMovesAndLinesOfTheCurrentPositionOnly) {
  test::BeamedGraph G;
  G->MOVETO(10, 20);
  G->MOVETO(30, 40);  // moves in a row are one jump
  G->LINETO(50, 60);
  G->LINE(0, 0, 100, 100);  // the graticule's operations leave the position and the path alone
  G->RECTANGLE(1, 1, 5, 5);
  G->OUTTEXTXY(8, 8, "A");
  G->LINETO(70, 60);
  const std::vector<PathPoint> want = {{30, 40, false}, {50, 60, true}, {70, 60, true}};
  const pc::Path got = G.beam.path(0);
  EXPECT_EQ(std::vector<PathPoint>(got.begin(), got.end()), want);
  EXPECT_TRUE(G.beam.path(1).empty()) << "only the active page's";
}

TEST(BeamPath, ALineWithoutAMoveStartsAtTheClearedPosition) {
  test::BeamedGraph G;
  G->MOVETO(5, 5);
  G->LINETO(9, 9);
  G->SETACTIVEPAGE(1);
  G->LINETO(3, 4);
  G->SETACTIVEPAGE(0);
  G->CLEARDEVICE();  // this page's path only; the position goes to (0, 0)
  EXPECT_TRUE(G.beam.path(0).empty());
  G->LINETO(2, 0);
  const std::vector<PathPoint> page0 = {{0, 0, false}, {2, 0, true}};
  const std::vector<PathPoint> page1 = {{9, 9, false}, {3, 4, true}};
  EXPECT_EQ(std::vector<PathPoint>(G.beam.path(0).begin(), G.beam.path(0).end()), page0);
  EXPECT_EQ(std::vector<PathPoint>(G.beam.path(1).begin(), G.beam.path(1).end()), page1);
}

TEST(BeamPath, TheShownPathIsThePageShownAsItWasThen) {
  test::BeamedGraph G;
  EXPECT_TRUE(G.beam.shown().empty()) << "nothing shown yet";
  G->SETACTIVEPAGE(1);
  G->MOVETO(1, 2);
  G->LINETO(3, 4);
  G->SETVISUALPAGE(1);
  G->SETACTIVEPAGE(0);
  G->LINETO(5, 6);  // the hidden page's
  const std::vector<PathPoint> shown = {{1, 2, false}, {3, 4, true}};
  EXPECT_EQ(std::vector<PathPoint>(G.beam.shown().begin(), G.beam.shown().end()), shown);
  int16_t gd = pc::VGA, gm = pc::VGAMED;
  G->INITGRAPH(gd, gm, "");  // graphics entered again: every page's path starts again
  EXPECT_TRUE(G.beam.path(0).empty() && G.beam.path(1).empty());
}

TEST(BeamPath, APageNeverClearedStopsGrowing) {
  test::BeamedGraph G;
  for (size_t k = 0; k < run::Beam::MAX_POINTS + 10; ++k) G->LINETO(k & 1, 0);
  EXPECT_EQ(G.beam.path(0).size(), run::Beam::MAX_POINTS);
}

// --- The beam's walk ---------------------------------------------------------

// The program's centre of the trace, the middle of the page.
constexpr int16_t CX = 319, CY = 174;
constexpr pc::Point CENTER{CX, CY};

TEST(Walk, EvenlyAlongTheLinesDrawnScaledToThePage) {
  const struct {
    const char* what;
    std::vector<PathPoint> path;
    uint32_t count;
    std::vector<Sample> want;
  } cases[] = {
      // -160, -80, 0 and +80 pixels of the 320 that are full scale.
      {"a line, four steps",
       {{CX - 160, CY, false}, {CX + 160, CY, true}},
       4,
       {{-16384, 0}, {-8192, 0}, {0, 0}, {8192, 0}}},
      {"up is positive", {{CX, CY, false}, {CX, CY - 175, true}}, 2, {{0, 0}, {0, 16384}}},
      {"a jump takes no time",
       {{CX, CY, false}, {CX + 32, CY, true}, {CX, CY + 35, false}, {CX + 32, CY + 35, true}},
       2,
       {{0, 0}, {0, -6553}}},
      {"the page's corners; beyond them, clipped",
       {{0, 0, false}, {639, 349, true}, {32767, -32768, true}},
       1,
       {{-32665, 32580}}},
      {"lines of no length are a spot: silence at its level",
       {{CX + 32, CY - 35, false}, {CX + 32, CY - 35, true}, {CX + 32, CY - 35, true}},
       3,
       {{3277, 6553}, {3277, 6553}, {3277, 6553}}},
  };
  for (const auto& c : cases) {
    std::vector<Sample> got;
    sound::walk(c.path, CENTER, c.count, {1, 2}, got);
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].left, c.want[k].left) << c.what << " sample " << k;
      EXPECT_EQ(got[k].right, c.want[k].right) << c.what << " sample " << k;
    }
  }
  std::vector<Sample> clipped;
  sound::walk(std::vector<PathPoint>{{-32768, 32767, false}, {32767, -32768, true}}, CENTER, 1, {},
              clipped);
  EXPECT_EQ(clipped[0], (Sample{-32767, -32767}));
}

TEST(Walk, TheCentreGivenIsZero) {
  // The same line around the program's centre and around another: the
  // deflections are from the centre given.
  const std::vector<PathPoint> path = {{100, 50, false}, {100, 50, true}};
  std::vector<Sample> got;
  sound::walk(path, {100, 50}, 1, {}, got);
  sound::walk(path, {-60, 225}, 1, {}, got);
  EXPECT_EQ(got, (std::vector<Sample>{{0, 0}, {16384, 32767}}));
}

TEST(Walk, NothingDrawnHoldsTheLastLevel) {
  for (const std::vector<PathPoint>& path :
       {std::vector<PathPoint>{}, std::vector<PathPoint>{{100, 100, false}}}) {
    std::vector<Sample> got;
    EXPECT_EQ(sound::walk(path, CENTER, 3, {7, -7}, got), (Sample{7, -7}));
    EXPECT_EQ(got, std::vector<Sample>(3, Sample{7, -7}));
  }
}

TEST(Signal, FramesLastTheirTimeToTheSample) {
  for (const int fps : {70, 50, 60, 1000, 0}) {
    sound::Signal signal(fps);
    const int hz = fps > 0 ? fps : sound::UNPACED_FPS;
    std::vector<Sample> out;
    const std::vector<PathPoint> path = {{0, 0, false}, {639, 349, true}};
    for (int k = 0; k < 3 * hz; ++k) {
      const size_t before = out.size();
      signal.frame(path, CENTER, out);
      const size_t n = out.size() - before;
      const size_t whole = static_cast<size_t>(sound::RATE / hz);
      EXPECT_TRUE(n == whole || n == whole + 1) << fps << " fps: " << n;
    }
    EXPECT_EQ(out.size(), 3u * sound::RATE) << fps << " fps: three seconds";
  }
}

}  // namespace
