// Double arithmetic as the processor evaluates it. Where double expressions
// are evaluated wider (the x87 without SSE: FLT_EVAL_METHOD 2, 64-bit
// significands until a value goes to memory), the tricks that need a
// double's own rounding (adding 1.5 x 2^52 to round to an integer) round
// through memory first, and the fast paths that need the double sum itself
// leave the work to the software unit.
#pragma once

#include <type_traits>

namespace pc {

#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ == 0
inline constexpr bool DOUBLE_IS_DOUBLE = true;
#else
inline constexpr bool DOUBLE_IS_DOUBLE = false;
#endif

// x rounded to double (at build time, and wherever double is double, x itself).
constexpr double as_double(double x) {
  if constexpr (!DOUBLE_IS_DOUBLE) {
    if (!std::is_constant_evaluated()) {
      volatile double stored = x;
      return stored;
    }
  }
  return x;
}

}  // namespace pc
