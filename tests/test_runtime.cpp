// The runtime: rounding, the coprocessor check and its variable 87.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "machine/runtime.h"

namespace {

using machine::ROUND;

TEST(Round, NearestWithTiesToEven) {
  const struct {
    long double in;
    int32_t out;
  } cases[] = {{2.5L, 2},
               {3.5L, 4},
               {-2.5L, -2},
               {-3.5L, -4},
               {0.5L, 0},
               {-0.5L, 0},
               {1.5L, 2},
               {2.4999L, 2},
               {2.5001L, 3},
               {-0.49L, 0},
               {99.99L, 100},
               {2147483647.0L, 2147483647},
               {2147483647.4L, 2147483647},
               {-2147483648.0L, -2147483647 - 1},
               {-2147483648.5L, -2147483647 - 1}};  // a tie that goes to the even end of the range
  for (const auto& c : cases) EXPECT_EQ(ROUND(c.in), c.out) << static_cast<double>(c.in);
}

TEST(Round, OutOfRangeGivesTheIntegerIndefinite) {
  constexpr int32_t indefinite = std::numeric_limits<int32_t>::min();
  for (const long double v : {2147483648.0L, 2147483647.5L, -2147483649.0L, -2147483648.75L, 1e30L,
                              -1e30L, std::numeric_limits<long double>::infinity(),
                              std::numeric_limits<long double>::quiet_NaN()}) {
    EXPECT_EQ(ROUND(v), indefinite) << static_cast<double>(v);
  }
}

TEST(Coprocessor, VariableEightySevenDecides) {
  const struct {
    const char* value;
    bool present;
  } cases[] = {{"Y", true},  {"y", true}, {"yes", true}, {"Yes please", true}, {"N", false},
               {"n", false}, {"", false}, {"1", false},  {" Y", false}};
  for (const auto& c : cases)
    EXPECT_EQ(machine::coprocessor_present(c.value), c.present) << c.value;
}

TEST(Coprocessor, UnsetProbesTheExtendedUnit) {
  EXPECT_TRUE(machine::extended_precision_unit());
  EXPECT_TRUE(machine::coprocessor_present(nullptr));
}

TEST(Coprocessor, AbsentHaltsWith255AndTheMessage) {
  try {
    machine::RUNTIME_STARTUP("N");
    FAIL() << "no halt";
  } catch (const machine::Halt& h) {
    EXPECT_EQ(h.code, 255);
    EXPECT_EQ(h.stdout_text, "Numeric co-processor required\n");
  }
  EXPECT_NO_THROW(machine::RUNTIME_STARTUP("y"));
}

}  // namespace

namespace {

TEST(SinSingle, EqualsTheExtendedSineRoundedToSingle) {
  auto check = [](float a) {
    const float want = static_cast<float>(sinl(a));
    const float got = machine::SIN_SINGLE(a);
    return std::memcmp(&want, &got, sizeof want) == 0;
  };
  // Every argument the sweep can take at the start settings and after "+" up
  // to FREQ 1000, with and without a phase, and a wide random sample.
  for (int freq = 0; freq <= 1000; ++freq) {
    for (int i = 0; i <= 999; ++i) {
      const float t = static_cast<float>(i * 0.0174532925199432957692369076848861L);
      const float arg = static_cast<float>(static_cast<long double>(t) * freq);
      ASSERT_TRUE(check(arg)) << arg;
      ASSERT_TRUE(check(static_cast<float>(static_cast<long double>(arg) + 1.0f))) << arg;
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
