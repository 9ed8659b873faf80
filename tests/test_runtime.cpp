// The runtime: rounding, the coprocessor check and its variable 87.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime.h"

namespace {

using platform::ROUND;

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
               {-2147483648.0L, -2147483647 - 1}};
  for (const auto& c : cases) EXPECT_EQ(ROUND(c.in), c.out) << static_cast<double>(c.in);
}

TEST(Round, OutOfRangeGivesTheIntegerIndefinite) {
  constexpr int32_t indefinite = std::numeric_limits<int32_t>::min();
  for (const long double v :
       {2147483648.0L, -2147483649.0L, 1e30L, -1e30L, std::numeric_limits<long double>::infinity(),
        std::numeric_limits<long double>::quiet_NaN()}) {
    EXPECT_EQ(ROUND(v), indefinite) << static_cast<double>(v);
  }
  EXPECT_EQ(ROUND(2147483647.4L), 2147483647);
}

TEST(Coprocessor, VariableEightySevenDecides) {
  const struct {
    const char* value;
    bool present;
  } cases[] = {{"Y", true},  {"y", true}, {"yes", true}, {"Yes please", true}, {"N", false},
               {"n", false}, {"", false}, {"1", false},  {" Y", false}};
  for (const auto& c : cases)
    EXPECT_EQ(platform::coprocessor_present(c.value), c.present) << c.value;
}

TEST(Coprocessor, UnsetProbesTheExtendedUnit) {
  EXPECT_TRUE(platform::extended_precision_unit());
  EXPECT_TRUE(platform::coprocessor_present(nullptr));
}

TEST(Coprocessor, AbsentHaltsWith255AndTheMessage) {
  try {
    platform::RUNTIME_STARTUP("N");
    FAIL() << "no halt";
  } catch (const platform::Halt& h) {
    EXPECT_EQ(h.code, 255);
    EXPECT_EQ(h.stdout_text, "Numeric co-processor required\n");
  }
  EXPECT_NO_THROW(platform::RUNTIME_STARTUP("y"));
}

}  // namespace
