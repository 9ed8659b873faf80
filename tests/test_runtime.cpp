// The runtime: rounding, the coprocessor check and its variable 87.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <string>

#include "pc/numbers/ext.h"
#include "pc/numbers/sine.h"
#include "pc/runtime/runtime.h"
#include "scope/scope_state.h"

namespace {

using pc::Ext;
using pc::ROUND;

TEST(Round, NearestWithTiesToEven) {
  const Ext MAX = Ext(2147483647), MIN = Ext(-2147483647 - 1);
  const struct {
    Ext in;
    int32_t out;
  } cases[] = {{Ext(2.5f), 2},
               {Ext(3.5f), 4},
               {Ext(-2.5f), -2},
               {Ext(-3.5f), -4},
               {Ext(0.5f), 0},
               {Ext(-0.5f), 0},
               {Ext(1.5f), 2},
               {Ext(2.4999f), 2},
               {Ext(2.5001f), 3},
               {Ext(-0.49f), 0},
               {Ext(99.99f), 100},
               {MAX, 2147483647},
               {MAX + Ext(0.4f), 2147483647},
               {MIN, -2147483647 - 1},
               {MIN - Ext(0.5f), -2147483647 - 1}};  // a tie that goes to the even end of the range
  for (const auto& c : cases) EXPECT_EQ(ROUND(c.in), c.out) << c.out;
}

TEST(Round, OutOfRangeGivesTheIntegerIndefinite) {
  constexpr int32_t indefinite = std::numeric_limits<int32_t>::min();
  const Ext MAX = Ext(2147483647), MIN = Ext(-2147483647 - 1);
  for (const Ext v : {MAX + Ext(1), MAX + Ext(0.5f), MIN - Ext(1), MIN - Ext(0.75f), Ext(1e30f),
                      Ext(-1e30f), Ext(INFINITY), Ext(NAN)}) {
    EXPECT_EQ(ROUND(v), indefinite);
  }
}

TEST(Coprocessor, VariableEightySevenDecides) {
  const struct {
    const char* value;
    bool present;
  } cases[] = {{"Y", true},  {"y", true}, {"yes", true}, {"Yes please", true}, {"N", false},
               {"n", false}, {"", false}, {"1", false},  {" Y", false}};
  for (const auto& c : cases) EXPECT_EQ(pc::coprocessor_present(c.value), c.present) << c.value;
}

TEST(Coprocessor, UnsetProbesTheExtendedUnit) {
  EXPECT_TRUE(pc::extended_precision_unit());
  EXPECT_TRUE(pc::coprocessor_present(nullptr));
}

TEST(Coprocessor, AbsentHaltsWith255AndTheMessage) {
  try {
    pc::RUNTIME_STARTUP("N");
    FAIL() << "no halt";
  } catch (const pc::Halt& h) {
    EXPECT_EQ(h.code, 255);
    EXPECT_EQ(h.stdout_text, "Numeric co-processor required\n");
    EXPECT_NE(h.stderr_text.find("the environment variable 87 is 'N'"), std::string::npos)
        << h.stderr_text;
  }
  EXPECT_NO_THROW(pc::RUNTIME_STARTUP("y"));
}

}  // namespace

namespace {

// Singles whose sine lies near a rounding midpoint, found by a search over
// all of them (scripts/sine-check.sh), with the Single nearest each sine:
// the fast path must hand these on, and the extended sine of every target
// must round them alike.
TEST(SinSingle, ArgumentsNearAMidpointFromTheTable) {
  std::ifstream in(std::string(ONDRIVEX_TEST_DATA) + "/sine_near_midpoint.txt");
  ASSERT_TRUE(in) << "the table is missing";
  std::string line;
  int rows = 0, double_alone_wrong = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    uint32_t arg = 0, sine = 0;
    int wrong = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%x %x %d", &arg, &sine, &wrong), 3) << line;
    const float a = pc::bit_cast<float>(arg);
    EXPECT_EQ(pc::bit_cast<uint32_t>(pc::SIN_SINGLE(a)), sine) << line;
    EXPECT_EQ(pc::bit_cast<uint32_t>(pc::sine_detail::sin_extended(a)), sine) << line;
    EXPECT_EQ(pc::bit_cast<uint32_t>(pc::sine_detail::sin_double_double(a)), sine) << line;
    EXPECT_TRUE(pc::sine_detail::near_midpoint(pc::sine_detail::sin_double(a))) << line;
    ++rows;
    double_alone_wrong += wrong;
  }
  EXPECT_GT(rows, 500);
  EXPECT_GE(double_alone_wrong, 2) << "the arguments that need the extended sine";
}

// The double-double sine, the extended sine of targets whose long double is
// neither the x87's nor quadruple, against the library's where it is.
TEST(SinSingle, DoubleDoubleEqualsTheLibrarysExtendedSine) {
  if (std::numeric_limits<long double>::digits != 64 &&
      std::numeric_limits<long double>::digits != 113) {
    GTEST_SKIP() << "no extended sinl here: the table above checks the double-double sine";
  }
  auto same = [](float a) {
    const float want = static_cast<float>(sinl(a)), got = pc::sine_detail::sin_double_double(a);
    // An infinity's sine is a NaN, whose sign and payload are the library's.
    if (std::isnan(want)) return std::isnan(got);
    return std::memcmp(&want, &got, sizeof want) == 0;
  };
  std::mt19937 rng(7);
  for (int k = 0; k < 1'000'000; ++k) {
    const float a = pc::bit_cast<float>(static_cast<uint32_t>(rng()));
    if (std::isnan(a)) continue;
    ASSERT_TRUE(same(a)) << a;
  }
  for (int64_t k = 1; k < (int64_t{1} << 23); k += 97) {  // where the reduction cancels most
    const float a = static_cast<float>(k * 1.57079632679489661923132169163975144L);
    for (const float b : {a, std::nextafter(a, 0.0f), std::nextafter(a, HUGE_VALF), -a}) {
      ASSERT_TRUE(same(b)) << b;
    }
  }
  for (const float a :
       {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-30f, 3.14159274f, 1e38f, 3.4e38f, -HUGE_VALF}) {
    EXPECT_TRUE(same(a)) << a;
  }
}

TEST(SinSingle, EqualsTheExtendedSineRoundedToSingle) {
  auto check = [](float a) {
    const float want = pc::sine_detail::sin_extended(a);
    const float got = pc::SIN_SINGLE(a);
    return std::memcmp(&want, &got, sizeof want) == 0;
  };
  // Every argument the sweep can take at the start settings and after "+" up
  // to FREQ 1000, with and without a phase, and a wide random sample.
  for (int freq = 0; freq <= 1000; ++freq) {
    for (int i = 0; i <= 999; ++i) {
      const pc::Single t = i * scope::DEG;
      const pc::Single arg = t * pc::Single(static_cast<float>(freq));
      ASSERT_TRUE(check(arg.value)) << arg.value;
      ASSERT_TRUE(check(pc::Single(arg + pc::Single(1.0f)).value)) << arg.value;
    }
  }
  std::mt19937 rng(99);
  for (int k = 0; k < 2'000'000; ++k) {
    const uint32_t bits = static_cast<uint32_t>(rng());
    float a;
    std::memcpy(&a, &bits, sizeof a);
    if (std::isnan(a)) continue;
    ASSERT_TRUE(check(a)) << a;
  }
  // Below 2^23 the sine reduces by pi/2 itself: the floats nearest the
  // multiples of pi/2 (where the reduction cancels most) and a dense sample
  // of every binade there.
  for (int64_t k = 1; k < (int64_t{1} << 23); k += 7) {
    const float a = static_cast<float>(k * 1.57079632679489661923132169163975144L);
    for (const float b : {a, std::nextafter(a, 0.0f), std::nextafter(a, HUGE_VALF), -a}) {
      ASSERT_TRUE(check(b)) << b;
    }
  }
  std::uniform_int_distribution<int> binade(-40, 22);
  std::uniform_real_distribution<float> significand(1.0f, 2.0f);
  for (int k = 0; k < 1'000'000; ++k) {
    const float a = std::ldexp(significand(rng), binade(rng)) * (k % 2 ? 1.0f : -1.0f);
    ASSERT_TRUE(check(a)) << a;
  }
  for (const float a : {0.0f, -0.0f, 1e-45f, -1e-45f, 1e-30f, 3.14159274f, 1e38f, 3.4e38f}) {
    EXPECT_TRUE(check(a)) << a;
  }
}

}  // namespace
