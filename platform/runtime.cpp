// The runtime: coprocessor check, rounding and HALT.
#include "platform/runtime.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

void HALT(int code, std::string stdout_text) { throw Halt{code, std::move(stdout_text)}; }

bool extended_precision_unit() {
  if (std::numeric_limits<long double>::digits != 64) return false;
  // volatile keeps the sum at run time: a unit set to a shorter precision
  // would lose the last bit of the significand here.
  volatile long double one = 1.0L;
  volatile long double tiny = 0x1p-63L;
  volatile long double sum = one + tiny;
  return sum != one;
}

bool coprocessor_present(const char* value_of_87) {
  if (value_of_87 == nullptr) return extended_precision_unit();
  return value_of_87[0] == 'Y' || value_of_87[0] == 'y';
}

void RUNTIME_STARTUP(const char* value_of_87) {
  if (!coprocessor_present(value_of_87)) HALT(255, "Numeric co-processor required\n");
}

int32_t ROUND(long double value) {
  // The unit rounds to nearest, ties to even (the rounding mode is never
  // changed), so the in-range values are those from -2^31 - 1/2 (a tie that
  // goes to the even -2^31) up to, but not including, 2^31 - 1/2 (a tie that
  // goes to 2^31). The conversion rounds in the current mode with a plain
  // store; a cast would switch the unit to truncation and back, which stalls it.
  if (!(value >= -2147483648.5L && value < 2147483647.5L)) {
    return std::numeric_limits<int32_t>::min();
  }
#if defined(__i386__) || defined(__x86_64__)
  // The unit's own store of an integer, inline.
  int32_t result;
  asm("fistpl %0" : "=m"(result) : "t"(value) : "st");
  return result;
#else
  return static_cast<int32_t>(std::lrintl(value));
#endif
}

namespace {

float sin_single_uncached(float a) {
  // The double sine is within an ulp of double (2^-52 relative) of the true
  // value, and sinl within 2^-63. Where the double result lies well clear of
  // both float rounding midpoints round its float, the true value and sinl's
  // lie on the same side of them, so all three round to the same float. Only
  // near a midpoint (about once in 2^26 arguments) is sinl itself needed.
  const double s = std::sin(static_cast<double>(a));
  const float f = static_cast<float>(s);
  // The neighbours of a finite, non-zero float are the next bit patterns up
  // and down; zero, NaN and the infinities go the slow way.
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  if ((bits & 0x7FFFFFFFu) - 1 < 0x7F7FFFFFu) {
    float next, prev;
    const uint32_t up_bits = bits + 1, down_bits = bits - 1;
    std::memcpy(&next, &up_bits, sizeof next);
    std::memcpy(&prev, &down_bits, sizeof prev);
    const double up = (static_cast<double>(f) + next) / 2;
    const double down = (static_cast<double>(f) + prev) / 2;
    const double margin = std::fabs(s) * 0x1p-48 + 0x1p-160;
    if (std::fabs(s - up) > margin && std::fabs(s - down) > margin) return f;
  }
  return static_cast<float>(sinl(a));
}

}  // namespace

float SIN_SINGLE(float a) {
  // A frame asks for the same X-channel arguments as the frame before: a
  // small memo of recent arguments (per thread) answers those at once.
  struct Entry {
    uint32_t bits = 0xFFFFFFFFu;  // a NaN pattern, whose sine is NaN
    float value = std::numeric_limits<float>::quiet_NaN();
  };
  static thread_local std::array<Entry, 512> memo;
  uint32_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  Entry& e = memo[(bits * 0x9E3779B1u) >> 23];
  if (e.bits != bits) {
    e.bits = bits;
    e.value = sin_single_uncached(a);
  }
  return e.value;
}

}  // namespace platform
