// The front-panel keys: each key's effect, the bounds, the saturations that
// single precision gives on its own, and that every other key does nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "scope/panel_keys.h"
#include "test_support.h"

namespace {

using scope::ScopeState;

// Takes the state by value, so the caller's copy is untouched and one start state serves many
// keys. Presses are chained by assigning the result back. A cl given with ch 0 is an arrow's scan
// code.
ScopeState after(ScopeState S, uint8_t ch, uint8_t cl = 0) {
  S.CH = ch;
  S.CL = cl;
  scope::PANEL_KEYS(S);
  return S;
}

// Compares the floats by their bytes, so even 0 turning into -0 counts as a change. CH and CL are
// left out because after() itself sets them.
bool same_panel(const ScopeState& a, const ScopeState& b) {
  return std::memcmp(&a.SX, &b.SX, sizeof a.SX) == 0 &&
         std::memcmp(&a.SY, &b.SY, sizeof a.SY) == 0 &&
         std::memcmp(&a.FREQ, &b.FREQ, sizeof a.FREQ) == 0 &&
         std::memcmp(&a.SPEED, &b.SPEED, sizeof a.SPEED) == 0 && a.FS == b.FS &&
         std::memcmp(&a.PHASE, &b.PHASE, sizeof a.PHASE) == 0;
}

TEST(PanelKeys, EachKeyFromTheStart) {
  const ScopeState start;
  const struct {
    const char* key;
    uint8_t ch, cl;
    float sx, sy, freq, speed;
    int16_t fs;
  } cases[] = {
      {"up", 0, 'H', 100, 105, 1, 0.0872664601f, 10},
      {"down", 0, 'P', 100, 95, 1, 0.0872664601f, 10},
      {"right", 0, 'M', 105, 100, 1, 0.0872664601f, 10},
      {"left", 0, 'K', 95, 100, 1, 0.0872664601f, 10},
      {"+", '+', 0, 100, 100, 2, 0.0872664601f, 10},
      {"-", '-', 0, 100, 100, 0, 0.0872664601f, 10},
      {"*", '*', 0, 100, 100, 1, 0.0872664601f, 9},
      {"/", '/', 0, 100, 100, 1, 0.0872664601f, 11},
      {"0", '0', 0, 100, 100, 1, 0.174532920f, 10},
      {".", '.', 0, 100, 100, 1, -2.5386431e-9f, 10},
  };
  for (const auto& c : cases) {
    // Every row begins again from the start state, so the effects do not add up from row to row.
    const ScopeState S = after(start, c.ch, c.cl);
    EXPECT_EQ(S.SX, c.sx) << c.key;
    EXPECT_EQ(S.SY, c.sy) << c.key;
    EXPECT_EQ(S.FREQ, c.freq) << c.key;
    EXPECT_EQ(S.SPEED, c.speed) << c.key;
    EXPECT_EQ(S.FS, c.fs) << c.key;
  }
}

TEST(PanelKeys, BoundsAreTestedAfterTheStep) {
  ScopeState S;
  S.FREQ = 0.0f;
  // A step to -1 is refused and FREQ stays at 0; likewise FS neither falls from 1 to 0 nor rises
  // from 639 to 640.
  EXPECT_EQ(after(S, '-').FREQ, 0.0f);
  S.FS = 1;
  EXPECT_EQ(after(S, '*').FS, 1);
  S.FS = 639;
  EXPECT_EQ(after(S, '/').FS, 639) << "bounded by MAXX, not 360";
  S.FS = 360;
  EXPECT_EQ(after(S, '/').FS, 361);
  S.FREQ = 1e6f;
  EXPECT_EQ(after(S, '+').FREQ, 1000001.0f) << "no upper bound";
}

TEST(PanelKeys, LeftTwentyTimesZeroesTheGainAndOnceMoreMirrors) {
  ScopeState S;
  // 100 - 20 * 5 is exactly 0, as small multiples of 5 are exact in single precision. Nothing
  // stops the gain there, so the next press gives -5.
  for (int i = 0; i < 20; ++i) S = after(S, 0, scope::LEFT);
  EXPECT_EQ(S.SX, 0.0f);
  S = after(S, 0, scope::LEFT);
  EXPECT_EQ(S.SX, -5.0f);
}

TEST(PanelKeys, SpeedStepIsTheExtendedConstant) {
  ScopeState S = after(ScopeState{}, '.');
  // The step is slightly larger than the single-precision start value, by about 2.5e-9, and that
  // difference is what remains. A step rounded to single first would leave 0.
  EXPECT_EQ(S.SPEED, -0x1.5ce89p-29f) << "the float nearest -2.5386431e-9, not 0";
  S = after(S, '0');
  EXPECT_EQ(S.SPEED, ScopeState{}.SPEED) << "one step back lands on the start value";
}

// A step is lost once it is less than half the gap between neighbouring floats. From 2^27 upward
// the gap is 16, so adding 5 rounds back; from 2^21 it is 0.25, and 0.087 is below 0.125. At 2^24
// the gap is 2, and adding 1 is a tie that rounds to the even 2^24. Each row steps away from zero,
// since the gap on the other side is half as wide.
TEST(PanelKeys, SinglePrecisionSaturatesOnItsOwn) {
  const struct {
    const char* what;
    float start;
    uint8_t ch, cl;
    pc::Single ScopeState::*field;
  } cases[] = {
      {"SX up at 2^27", std::ldexp(1.0f, 27), 0, 'M', &ScopeState::SX},
      {"SX down at -2^27", -std::ldexp(1.0f, 27), 0, 'K', &ScopeState::SX},
      {"SY up at 2^27", std::ldexp(1.0f, 27), 0, 'H', &ScopeState::SY},
      {"SY down at -2^27", -std::ldexp(1.0f, 27), 0, 'P', &ScopeState::SY},
      {"FREQ at 2^24", std::ldexp(1.0f, 24), '+', 0, &ScopeState::FREQ},
      {"SPEED up at 2^21", std::ldexp(1.0f, 21), '0', 0, &ScopeState::SPEED},
      {"SPEED down at -2^21", -std::ldexp(1.0f, 21), '.', 0, &ScopeState::SPEED},
  };
  for (const auto& c : cases) {
    ScopeState S;
    S.*c.field = c.start;
    for (int i = 0; i < 3; ++i) S = after(S, c.ch, c.cl);
    EXPECT_EQ(S.*c.field, c.start) << c.what;
  }
  // Just below, the step still counts.
  ScopeState S;
  // The float just below 2^27: the gap here is 8, so adding 5 passes the halfway point and rounds
  // up to 2^27.
  S.SX = std::ldexp(1.0f, 27) - 8.0f;
  EXPECT_GT(after(S, 0, scope::RIGHT).SX, S.SX);
  S.FREQ = std::ldexp(1.0f, 24) - 1.0f;
  EXPECT_EQ(after(S, '+').FREQ, std::ldexp(1.0f, 24));
}

TEST(PanelKeys, EveryOtherKeyHasNoEffect) {
  const ScopeState start;
  // Starts at 1 because character 0 means that CL holds a scan code; strchr would also match 0
  // against the string's terminator.
  for (int ch = 1; ch < 256; ++ch) {
    if (std::strchr("+-*/0.", ch) != nullptr) continue;
    EXPECT_TRUE(same_panel(after(start, static_cast<uint8_t>(ch)), start)) << "character " << ch;
  }
  // With CH 0 the value is a scan code, so even the codes equal to '+' or '0' must do nothing
  // here.
  for (int cl = 0; cl < 256; ++cl) {
    if (cl == 'H' || cl == 'P' || cl == 'K' || cl == 'M') continue;
    EXPECT_TRUE(same_panel(after(start, 0, static_cast<uint8_t>(cl)), start)) << "scan code " << cl;
  }
}

}  // namespace
