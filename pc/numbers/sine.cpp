// The sine of a Single: a double sine accepted where it lies clear of a
// rounding midpoint, the extended sine where it does not, and a memo of
// recent arguments.
#include "pc/numbers/sine.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace pc {
namespace {

// sin(a) in double for |a| < 2^23, within a few units in the last place of
// double. The argument is reduced by pi/2 given in three parts, the first
// two short enough that their products with the quotient k (below 2^23) are
// exact, and so is a - k P1; then the Taylor series of sin or cos over
// [-pi/4, pi/4], to terms far below an ulp of double.
double sin_reduced(float a) {
  constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
  constexpr double P1 = 0x1.921fb548p+0, P2 = -0x1.de973dc8p-31, P3 = -0x1.9d9cceba3f91fp-62;
  constexpr double ROUNDER = 0x1.8p52;  // adding it rounds to an integer, ties to even
  const double x = a;
  const double k = (x * TWO_OVER_PI + ROUNDER) - ROUNDER;
  const double r = ((x - k * P1) - k * P2) - k * P3;
  const double r2 = r * r;
  constexpr double S3 = -1.0 / 6, S5 = 1.0 / 120, S7 = -1.0 / 5040, S9 = 1.0 / 362880,
                   S11 = -1.0 / 39916800, S13 = 1.0 / 6227020800, S15 = -1.0 / 1307674368000,
                   S17 = 1.0 / 355687428096000;
  constexpr double C2 = -1.0 / 2, C4 = 1.0 / 24, C6 = -1.0 / 720, C8 = 1.0 / 40320,
                   C10 = -1.0 / 3628800, C12 = 1.0 / 479001600, C14 = -1.0 / 87178291200,
                   C16 = 1.0 / 20922789888000, C18 = -1.0 / 6402373705728000;
  // Estrin's scheme: the pairs are independent, so the chain is short.
  const double r4 = r2 * r2, r8 = r4 * r4;
  const double sin_r = r + r * r2 *
                               ((S3 + r2 * S5) + r4 * (S7 + r2 * S9) +
                                r8 * ((S11 + r2 * S13) + r4 * (S15 + r2 * S17)));
  const double cos_r = 1 + r2 * ((C2 + r2 * C4) + r4 * (C6 + r2 * C8) +
                                 r8 * ((C10 + r2 * C12) + r4 * (C14 + r2 * C16) + r8 * C18));
  // The quadrant picks sin or cos and the sign; without a branch, since
  // successive arguments fall in quadrants a predictor cannot guess.
  const auto quadrant = static_cast<uint64_t>(static_cast<int64_t>(k));
  const double pick[2] = {sin_r, cos_r};
  uint64_t bits;
  std::memcpy(&bits, &pick[quadrant & 1], sizeof bits);
  bits ^= (quadrant & 2) << 62;
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

float sin_single_uncached(float a) {
  const double s = sine_detail::sin_double(a);
  if (!sine_detail::near_midpoint(s)) return static_cast<float>(s);
  return sine_detail::sin_extended(a);
}

}  // namespace

namespace sine_detail {

double sin_double(float a) {
  return std::fabs(a) < 0x1p23f ? sin_reduced(a) : std::sin(static_cast<double>(a));
}

bool near_midpoint(double s) {
  // The double sine is within 2^-50 of the true value (relative), that is
  // within 8 units in its last place: our own below 2^23, the library's
  // (within one) above; the extended sine is within 2^-63. Where the double
  // lies well clear of the midpoint between two Singles (the 29 bits that
  // rounding to Single drops are far from 1000...0), the true value and the
  // extended sine lie on the same side of it, so all three round to the same
  // Single. Only near a midpoint (about once in 2^16 arguments), and for zero
  // (whose sign the extended sine keeps), NaN and values too small for a
  // full Single significand, is the extended sine needed.
  constexpr uint64_t DROPPED = (uint64_t{1} << 29) - 1, HALF = uint64_t{1} << 28, CLEAR = 1 << 12;
  uint64_t bits;
  std::memcpy(&bits, &s, sizeof bits);
  const uint64_t dropped = bits & DROPPED;
  const uint64_t from_half = dropped > HALF ? dropped - HALF : HALF - dropped;
  return !(std::fabs(s) >= 0x1p-125 && from_half > CLEAR);
}

// The library's extended sine: the x87's sinl where long double is the x87
// format, a quad-precision sinl elsewhere. Both round to the same Single
// for every argument: scripts/sine-check.sh compares all 2^32 of them with a
// correctly rounded reference, and the tests check a table of the hard ones
// on every target.
float sin_extended(float a) { return static_cast<float>(sinl(a)); }

}  // namespace sine_detail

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

}  // namespace pc
