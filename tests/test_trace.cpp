// The channel functions and the trace sweep, with exact numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "beamed_graph.h"
#include "scope/scope_state.h"
#include "scope/trace.h"
#include "test_support.h"

namespace {

using scope::ScopeState;
using test::Pixel;

// The page that the polyline through `points` gives, drawn line by line.
std::set<Pixel> polyline(const std::vector<Pixel>& points) {
  // `points` must hold at least one point, as the first is read unchecked. The loop starts at that
  // same point again, so the first LINETO has no length and a single point still goes through a
  // line call.
  auto G = test::graph_in_graphics_mode();
  G->MOVETO(static_cast<int16_t>(points[0].first), static_cast<int16_t>(points[0].second));
  for (const auto& [x, y] : points) G->LINETO(static_cast<int16_t>(x), static_cast<int16_t>(y));
  return test::pixels_of(G->page(0), pc::WHITE);
}

std::set<Pixel> traced(ScopeState& S) {
  auto G = test::graph_in_graphics_mode();
  scope::DRAW_TRACE(S, *G);
  return test::pixels_of(G->page(0), pc::LIGHTGREEN);
}

Pixel point_at(ScopeState S, int16_t degrees) {
  S.I = degrees;
  scope::COMPUTE_POINT(S);
  return {S.X1, S.Y1};
}

TEST(ChannelFunctions, SineRoundedToSingle) {
  // 3.14159274f is the single nearest to pi and lies slightly above it, so its sine is a tiny
  // negative number, not zero. The sine must be taken in extended precision and rounded once for
  // the results to match exactly.
  for (const float t : {0.0f, 0.5f, 1.0f, 3.14159274f, -2.0f, 1e6f}) {
    EXPECT_EQ(scope::FX(t), static_cast<float>(sinl(t)));
    EXPECT_EQ(scope::FY(t), static_cast<float>(sinl(t)));
  }
  EXPECT_EQ(scope::FX(pc::Single(90 * scope::DEG)), 1.0f);
}

TEST(Sweep, StartSettingsGiveThe37PointsOfAStraightLine) {
  // PHASE 0: X = Y, the figure is a line through the origin rising to the right.
  const std::vector<Pixel> expected = {
      {319, 174}, {336, 157}, {353, 140}, {369, 124}, {383, 110}, {396, 97},  {406, 87},
      {413, 80},  {417, 76},  {419, 74},  {417, 76},  {413, 80},  {406, 87},  {396, 97},
      {383, 110}, {369, 124}, {353, 140}, {336, 157}, {319, 174}, {302, 191}, {285, 208},
      {269, 224}, {255, 238}, {242, 251}, {232, 261}, {225, 268}, {221, 272}, {219, 274},
      {221, 272}, {225, 268}, {232, 261}, {242, 251}, {255, 238}, {269, 224}, {285, 208},
      {302, 191}, {319, 174}};
  ScopeState S;
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(point_at(S, static_cast<int16_t>(10 * k)), expected[k]) << 10 * k << " degrees";
  }
  EXPECT_EQ(traced(S), polyline(expected));
  EXPECT_EQ(S.I, 360);
}

// The phase shifts Y only. At 0 degrees 120 sin 0.5 = 57.5 rounds to 58, so the first point is
// (319, 174 - 58) = (319, 116); at 90 degrees X is 1 and x reaches 319 + 73 = 392.
TEST(Sweep, PhaseAndUnequalGainsGiveATiltedEllipse) {
  const std::vector<Pixel> expected = {
      {319, 116}, {332, 99},  {344, 84},  {355, 72},  {366, 62},  {375, 56},  {382, 54},
      {388, 55},  {391, 60},  {392, 69},  {391, 80},  {388, 95},  {382, 112}, {375, 130},
      {366, 150}, {356, 171}, {344, 192}, {332, 212}, {319, 232}, {306, 249}, {294, 264},
      {283, 276}, {272, 286}, {263, 292}, {256, 294}, {250, 293}, {247, 288}, {246, 279},
      {247, 268}, {250, 253}, {256, 236}, {263, 218}, {272, 198}, {282, 177}, {294, 156},
      {306, 136}, {319, 116}};
  ScopeState S;
  S.PHASE = 0.5f;
  S.SX = 73.0f;
  S.SY = 120.0f;
  EXPECT_EQ(traced(S), polyline(expected));
}

// With FS 7, 51 steps reach 357, still short of 360, so one more gives 364. The end is read from
// the recorded path, because the page's pixels do not tell where the line stopped.
TEST(Sweep, LastPointIsTheFirstMultipleOfFsNotBelow360) {
  const struct {
    int16_t fs;
    int16_t last;
  } cases[] = {{10, 360}, {7, 364}, {400, 400}, {1, 360}, {639, 639}, {361, 361}, {360, 360}};
  for (const auto& c : cases) {
    ScopeState S;
    S.FS = c.fs;
    test::BeamedGraph G;
    scope::DRAW_TRACE(S, G.G);
    EXPECT_EQ(S.I, c.last) << "FS " << c.fs;
    const Pixel last = point_at(S, c.last);
    const pc::Path path = G.beam.path(0);  // where the current position went
    ASSERT_FALSE(path.empty());
    EXPECT_EQ((Pixel{path.back().x, path.back().y}), last) << "FS " << c.fs;
  }
}

// A frame keeps the sweep's angles and X channel from the frame before:
// after any change of the settings, a frame still draws what COMPUTE_POINT
// gives at each angle, and leaves the state as it leaves it.
TEST(Sweep, EveryFrameIsWhatItsSettingsGiveAfterAnyChange) {
  // The changes add up, as S is not reset between them: FS stays 7 from the third until 400 is
  // set. NaN is unequal even to itself, and 0.0 compares equal to the -0.0 before it, so values
  // kept from an earlier frame cannot be judged current by plain comparison alone.
  const std::function<void(ScopeState&)> changes[] = {
      [](ScopeState&) {},  // the same settings again
      [](ScopeState& S) { S.PHASE = S.PHASE + S.SPEED; },
      [](ScopeState& S) { S.FS = 7; },
      [](ScopeState& S) { S.FREQ = 3.0f; },
      [](ScopeState& S) { S.SX = 55.0f; },
      [](ScopeState& S) { S.SX = -55.0f; },
      [](ScopeState& S) { S.CENTERX = 100; },
      [](ScopeState& S) { S.SY = 80.0f; },
      [](ScopeState& S) { S.FREQ = std::numeric_limits<float>::quiet_NaN(); },
      [](ScopeState& S) { S.FREQ = -0.0f; },
      [](ScopeState& S) { S.FREQ = 0.0f; },
      [](ScopeState& S) { S.FS = 400; },
      [](ScopeState& S) { S.FS = 10; },
  };
  ScopeState S;
  test::BeamedGraph G;
  int step = 0;
  for (const auto& change : changes) {
    change(S);
    G->CLEARDEVICE();
    scope::DRAW_TRACE(S, G.G);
    ScopeState want = S;
    std::vector<Pixel> points;
    want.I = 0;
    for (;;) {
      scope::COMPUTE_POINT(want);
      points.push_back({want.X1, want.Y1});
      if (want.I >= 360) break;
      want.I = static_cast<int16_t>(want.I + want.FS);
    }
    std::vector<Pixel> drawn;
    for (const pc::PathPoint& p : G.beam.path(0)) drawn.push_back({p.x, p.y});
    EXPECT_EQ(drawn, points) << "change " << step;
    // Bits are compared because a NaN would fail an equality test against itself, while -0.0 would
    // pass for 0.0.
    auto bits = [](scope::Single v) { return pc::bit_cast<uint32_t>(v.value); };
    EXPECT_EQ(S.I, want.I) << "change " << step;
    EXPECT_EQ(bits(S.T), bits(want.T)) << "change " << step;
    EXPECT_EQ(bits(S.X), bits(want.X)) << "change " << step;
    EXPECT_EQ(bits(S.Y), bits(want.Y)) << "change " << step;
    EXPECT_EQ((Pixel{S.X1, S.Y1}), (Pixel{want.X1, want.Y1})) << "change " << step;
    ++step;
  }
}

// 400 degrees is 40 after a full turn: 100 sin 40 = 64.3 rounds to 64, hence (319 + 64, 174 - 64).
TEST(Sweep, FsOf400DrawsOneLineBetweenTwoPoints) {
  ScopeState S;
  S.FS = 400;
  EXPECT_EQ(point_at(S, 400), (Pixel{383, 110}));
  EXPECT_EQ(traced(S), polyline({{319, 174}, {383, 110}}));
}

TEST(Sweep, FreqZeroCollapsesToOneSpot) {
  ScopeState S;
  S.FREQ = 0.0f;
  S.PHASE = 1.0f;
  // Every point is (CENTERX, CENTERY - round(SY sin PHASE)) = (319, 174 - 84).
  EXPECT_EQ(traced(S), (std::set<Pixel>{{319, 90}}));
}

TEST(Sweep, FirstPointAtZeroPhaseIsTheOrigin) {
  EXPECT_EQ(point_at(ScopeState{}, 0), (Pixel{319, 174}));
}

// With one gain at zero that coordinate stays at its centre, so the figure shrinks to a vertical
// line at x 319, then to a horizontal one at y 174.
TEST(Sweep, ZeroAndNegativeGains) {
  ScopeState S;
  S.PHASE = 1.0f;
  S.SX = 0.0f;
  for (const auto& [x, y] : traced(S)) EXPECT_EQ(x, 319);
  S.SX = 100.0f;
  S.SY = 0.0f;
  for (const auto& [x, y] : traced(S)) EXPECT_EQ(y, 174);
  // A negative gain mirrors the figure about the vertical axis.
  ScopeState mirrored;
  mirrored.PHASE = 1.0f;
  mirrored.SX = -100.0f;
  ScopeState plain;
  plain.PHASE = 1.0f;
  // Mirroring holds to the pixel because rounding treats both signs alike. At 90 degrees the plain
  // x is 419 and the mirrored one 638 - 419 = 219.
  for (int16_t i = 0; i <= 360; i = static_cast<int16_t>(i + 10)) {
    const Pixel a = point_at(plain, i), b = point_at(mirrored, i);
    EXPECT_EQ(b.first, 2 * 319 - a.first);
    EXPECT_EQ(b.second, a.second);
  }
}

// Each step of 10 degrees times 36 is one whole turn. The sines may differ in their last digits,
// but rounding to pixels brings all the points to one spot.
TEST(Sweep, StepTimesFreqAMultipleOf360MakesAllPointsCoincide) {
  ScopeState S;
  S.FREQ = 36.0f;
  S.PHASE = 0.25f;
  EXPECT_EQ(traced(S).size(), 1u);
}

TEST(Sweep, ProductsHalfwayRoundToEven) {
  // At 90 degrees X = 1, so X1 = CENTERX + round(SX): SX = 2.5 gives 2, 3.5 gives 4.
  const struct {
    float sx;
    int16_t x1;
  } cases[] = {{2.5f, 321}, {3.5f, 323}, {-2.5f, 317}, {0.5f, 319}, {1.5f, 321}};
  // The cases 2.5, -2.5 and 0.5 tell the rule from rounding halves away from zero, which would
  // give 322, 316 and 320.
  for (const auto& c : cases) {
    ScopeState S;
    S.SX = c.sx;
    EXPECT_EQ(point_at(S, 90).first, c.x1) << c.sx;
  }
}

TEST(Sweep, CoordinatesWrapRoundTheSigned16BitRange) {
  ScopeState S;
  // 319 + 32448 is exactly 32767, the largest signed 16-bit value; a gain one higher wraps to the
  // smallest.
  S.SX = 32448.0f;
  EXPECT_EQ(point_at(S, 90).first, 32767);
  S.SX = 32449.0f;
  EXPECT_EQ(point_at(S, 90).first, -32768) << "319 + 32449 wraps";
  // On the negative side the same gain gives -32130, which still fits, so nothing wraps here.
  EXPECT_EQ(point_at(S, 270).first, 319 - 32449);
  S.SX = std::ldexp(1.0f, 27);  // the saturated gain: 319 + 2^27, low 16 bits
  EXPECT_EQ(point_at(S, 90).first, 319);
  // The wrapped line is drawn towards the wrapped coordinate, clipped.
  auto G = test::graph_in_graphics_mode();
  S.SX = 32449.0f;
  scope::DRAW_TRACE(S, *G);
  EXPECT_FALSE(test::pixels_of(G->page(0), pc::LIGHTGREEN).empty());
}

}  // namespace
