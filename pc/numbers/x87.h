// The extended unit on x86: the x87 itself, long double, with the casts and
// the integer store the program's numbers need (pc/numbers/ext.h).
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

namespace pc {

static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended long double");
using Ext = long double;
// An extended constant from its parts (see SoftExt::from_parts).
constexpr Ext ext_constant(bool negative, int32_t exponent, uint64_t significand) {
  long double v = static_cast<long double>(significand);  // exact: 64 bits
  for (int32_t e = exponent - 63; e < 0; ++e) v /= 2;     // exact: powers of two
  for (int32_t e = exponent - 63; e > 0; --e) v *= 2;
  return negative ? -v : v;
}
// The store of a Single rounds. In 32-bit x86 a float lives in the unit's
// registers, where GCC's C++ may keep it unrounded past a cast: the store to
// memory is written out there.
constexpr float to_single(Ext e) {
#if defined(__i386__)
  if (!std::is_constant_evaluated()) {
    float result;
    asm("fsts %0" : "=m"(result) : "t"(e));
    return result;
  }
#endif
  return static_cast<float>(e);
}
// Rounds to the nearest 32-bit signed integer, ties to even, with the integer
// indefinite (-2^31) for NaN and values out of range: the unit's own store of
// an integer, in the rounding mode that is never changed. (A cast would
// switch the unit to truncation and back, which stalls it; and a passed
// extended value goes through memory, so this is inline.)
inline int32_t ROUND(Ext value) {
  int32_t result;
  asm("fistpl %0" : "=m"(result) : "t"(value) : "st");
  return result;
}

}  // namespace pc
