// The sine of a Single: a double sine accepted where it lies clear of a
// rounding midpoint, the extended sine where it does not, and a memo of
// recent arguments.
#include "pc/numbers/sine.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "pc/numbers/double_eval.h"

namespace pc {
namespace {

// sin(r) (odd quadrant: cos(r)), negated in quadrants 2 and 3, for |r| <=
// pi/4 plus a little: the Taylor series of the one the quadrant picks, to
// terms far below an ulp of double (sin's last term is 0: r^19/19! is
// below 2^-60 of it). The series is chosen before it is
// evaluated, by its coefficients and its leading term, without a branch
// (successive arguments fall in quadrants a predictor cannot guess):
// sin r = r + r z (S3 + z S5 + ...), cos r = 1 + z (C2 + z C4 + ...), z = r^2.
double sin_by_quadrant(double r, uint64_t quadrant) {
  static constexpr double COEFFICIENTS[2][9] = {
      {-1.0 / 6, 1.0 / 120, -1.0 / 5040, 1.0 / 362880, -1.0 / 39916800, 1.0 / 6227020800,
       -1.0 / 1307674368000, 1.0 / 355687428096000, 0},
      {-1.0 / 2, 1.0 / 24, -1.0 / 720, 1.0 / 40320, -1.0 / 3628800, 1.0 / 479001600,
       -1.0 / 87178291200, 1.0 / 20922789888000, -1.0 / 6402373705728000}};
  const double* const c = COEFFICIENTS[quadrant & 1];
  const double lead = (quadrant & 1) != 0 ? 1.0 : r;
  const double z = r * r;
  // Estrin's scheme: the pairs are independent, so the chain is short.
  const double z2 = z * z, z4 = z2 * z2;
  const double poly = ((c[0] + z * c[1]) + z2 * (c[2] + z * c[3])) +
                      z4 * (((c[4] + z * c[5]) + z2 * (c[6] + z * c[7])) + z4 * c[8]);
  uint64_t bits;
  const double result = lead + lead * z * poly;
  std::memcpy(&bits, &result, sizeof bits);
  bits ^= (quadrant & 2) << 62;
  double signed_result;
  std::memcpy(&signed_result, &bits, sizeof signed_result);
  return signed_result;
}

// sin(a) in double for |a| < 2^23, within a few units in the last place of
// double. The argument is reduced by pi/2 given in three parts, the first
// two short enough that their products with the quotient k (below 2^23) are
// exact, and so is a - k P1.
double sin_reduced(float a) {
  constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1;
  constexpr double P1 = 0x1.921fb548p+0, P2 = -0x1.de973dc8p-31, P3 = -0x1.9d9cceba3f91fp-62;
  constexpr double ROUNDER = 0x1.8p52;  // adding it rounds to an integer, ties to even
  const double x = a;
  const double shifted = as_double(x * TWO_OVER_PI) + ROUNDER;
  const double k = as_double(shifted) - ROUNDER;
  const double r = ((x - k * P1) - k * P2) - k * P3;
  // The quadrant is k modulo 4: the low bits of the shifted sum, whose unit
  // in the last place is 1 (and 1.5 x 2^52 is a multiple of 4), rather than
  // a conversion of k (in WebAssembly a conversion to a 64-bit integer is
  // a range check and a rounding besides).
  uint64_t quadrant;
  std::memcpy(&quadrant, &shifted, sizeof quadrant);
  return sin_by_quadrant(r, quadrant);
}

// 2/pi in binary, its first 256 bits after the point (from Machin's formula
// in integer arithmetic): 2/pi = 0.a2f9836e4e441529... in hexadecimal.
constexpr uint64_t TWO_OVER_PI_BITS[4] = {0xa2f9836e4e441529, 0xfc2757d1f534ddc0,
                                          0xdb6295993c439041, 0xfe5163abdebbc561};

// A Single of 2^23 or more is m 2^e, m an integer below 2^24 and e from 0
// to 104. Per e, 2^e 2/pi modulo 4 to 126 binary places, as a 128-bit
// fraction of 4: bits e - 1 to e + 126 of 2/pi. (Multiples of 4 drop out:
// times the integer m they are multiples of 4 quadrants.)
struct Reducer {
  uint64_t hi, lo;
};
constexpr int LARGE_EXPONENTS = 105;
constexpr auto REDUCERS = [] {
  std::array<Reducer, LARGE_EXPONENTS> table{};
  auto bit = [](int k) -> uint64_t {  // bit k of 2/pi, k >= 1 after the point; 0 before it
    if (k < 1) return 0;
    return TWO_OVER_PI_BITS[(k - 1) / 64] >> (63 - (k - 1) % 64) & 1;
  };
  for (int e = 0; e < LARGE_EXPONENTS; ++e) {
    Reducer r{0, 0};
    for (int k = e - 1; k <= e + 126; ++k) {
      r.hi = r.hi << 1 | r.lo >> 63;
      r.lo = r.lo << 1 | bit(k);
    }
    table[e] = r;
  }
  return table;
}();

// |a| 2/pi modulo 4, y, for 2^23 <= |a| < 2^128: m times the exponent's
// reducer, a few exact 64-bit products. Its nearest integer is the quadrant;
// the rest, y - quadrant in [-1/2, 1/2], is off by less than m 2^-126 <
// 2^-102, kept as its sign and its magnitude, a 128-bit fraction of 1.
struct LargeReduction {
  uint64_t quadrant, f_hi, f_lo;
  bool negative;
};
LargeReduction reduce_large(float a) {
  uint32_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  const uint64_t m = (bits & 0x7FFFFF) | 0x800000;
  const Reducer& t = REDUCERS[(bits >> 23 & 0xFF) - 150];
  // y x 2^126 = m x t modulo 2^128, in 64-bit halves (m below 2^24).
  const uint64_t p0 = m * (t.lo & 0xFFFFFFFF), p1 = m * (t.lo >> 32);
  const uint64_t lo = p0 + (p1 << 32);
  const uint64_t hi = m * t.hi + (p1 >> 32) + (lo < p0);
  // The quadrant rounds y to nearest: the top two bits of y + 1/2. The rest
  // is y's fraction of a quadrant as a signed 128-bit fraction of 1.
  LargeReduction r{(hi + (uint64_t{1} << 61)) >> 62, hi << 2 | lo >> 62, lo << 2, false};
  r.negative = (r.f_hi >> 63) != 0;
  if (r.negative) {  // its magnitude, two's complement
    r.f_hi = ~r.f_hi + (r.f_lo == 0);
    r.f_lo = -r.f_lo;
  }
  return r;
}

// sin(a) in double for 2^23 <= |a| < 2^128, within a few units in the last
// place of double: over every Single the rest of the reduction is at least
// 2^-30 or so in magnitude, so the double nearest it is good to a unit in
// its last place.
double sin_large(float a) {
  const LargeReduction y = reduce_large(a);
  const double f = static_cast<double>(y.f_hi) * 0x1p-64 + static_cast<double>(y.f_lo) * 0x1p-128;
  constexpr double HALF_PI = 0x1.921fb54442d18p+0;
  const double r = (y.negative ? -f : f) * HALF_PI;
  const double s = sin_by_quadrant(r, y.quadrant);
  return std::signbit(a) ? -s : s;
}

// Double-double arithmetic: a value as the unevaluated sum hi + lo of two
// doubles, |lo| at most half a unit in the last place of hi, about 106
// significant bits. Products by Dekker's splitting (no fused multiply-add
// needed), so every target gives the same bits.
struct DD {
  double hi, lo;
};
constexpr DD quick_two_sum(double a, double b) {  // |a| >= |b|
  const double s = a + b;
  return {s, b - (s - a)};
}
constexpr DD two_sum(double a, double b) {
  const double s = a + b, bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}
constexpr DD two_product(double a, double b) {
  constexpr double SPLIT = 0x1p27 + 1;
  const double p = a * b;
  const double ca = SPLIT * a, ah = ca - (ca - a), al = a - ah;
  const double cb = SPLIT * b, bh = cb - (cb - b), bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}
constexpr DD operator+(DD a, DD b) {
  const DD s = two_sum(a.hi, b.hi);
  return quick_two_sum(s.hi, s.lo + (a.lo + b.lo));
}
constexpr DD operator*(DD a, DD b) {
  const DD p = two_product(a.hi, b.hi);
  return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}
constexpr DD operator-(DD a) { return {-a.hi, -a.lo}; }
// a / n for a small integer n, to the double-double's precision.
constexpr DD divided(DD a, double n) {
  const double q1 = a.hi / n;
  const DD back = two_product(q1, n);
  const double q2 = ((a.hi - back.hi) - back.lo + a.lo) / n;
  return quick_two_sum(q1, q2);
}

// The series' coefficients, (-1)^k / (2k + 1)! for sin and (-1)^k / (2k)!
// for cos, k from 0 to 14: the last terms are below 2^-110 of the first for
// |r| <= pi/4 plus a little.
constexpr int DD_TERMS = 15;
constexpr auto DD_COEFFICIENTS = [] {
  std::array<std::array<DD, DD_TERMS>, 2> c{};
  DD f{1, 0};  // 1 / n!
  for (int n = 0; n < 2 * DD_TERMS; ++n) {
    if (n > 0) f = divided(f, n);
    const DD term = (n / 2) % 2 == 0 ? f : -f;
    c[n % 2 == 0 ? 1 : 0][static_cast<size_t>(n / 2)] = term;
  }
  return c;
}();

// sin(r) (odd quadrant: cos(r)), negated in quadrants 2 and 3, in double-double.
DD dd_sin_by_quadrant(DD r, uint64_t quadrant) {
  const auto& c = DD_COEFFICIENTS[quadrant & 1];
  const DD z = r * r;
  DD poly = c[DD_TERMS - 1];
  for (int k = DD_TERMS - 2; k >= 0; --k) poly = poly * z + c[static_cast<size_t>(k)];
  const DD s = (quadrant & 1) != 0 ? poly : poly * r;
  return (quadrant & 2) != 0 ? -s : s;
}

// pi/2 in parts of 30 bits or fewer (from its binary expansion, checked
// against the bits of 2/pi above: their product is 1 to 2^-256): times a
// quotient below 2^23 each product is exact.
constexpr double HALF_PI_PARTS[5] = {0x3243f6a8p-29, 0x22168c23p-59, 0x1313198ap-89, 0xb80dc1cp-119,
                                     0x344a4093p-149};
constexpr DD HALF_PI_DD = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};

}  // namespace

namespace sine_detail {

// sin(a) to about 2^-90 relative, in double-double: the reduction by pi/2
// in five parts below 2^23 (x - k P1 exact, the rest summed in
// double-double), by the table of 2/pi above, whose 128-bit fraction of a
// quadrant is good to 2^-102; then the series. Rounded to Single once from
// the double-double sum.
float sin_double_double(float a) {
  const float magnitude = std::fabs(a);
  if (!(magnitude <= std::numeric_limits<float>::max()))
    return a - a;        // NaN for infinities and NaNs
  if (a == 0) return a;  // its sign kept
  DD r{};
  uint64_t quadrant = 0;
  bool negate = false;
  if (magnitude < 0x1p23f) {
    constexpr double TWO_OVER_PI = 0x1.45f306dc9c883p-1, ROUNDER = 0x1.8p52;
    const double x = a;
    const double k = as_double(as_double(x * TWO_OVER_PI) + ROUNDER) - ROUNDER;
    r = DD{x - k * HALF_PI_PARTS[0], 0};
    for (int i = 1; i < 5; ++i) r = r + DD{-k * HALF_PI_PARTS[i], 0};
    quadrant = static_cast<uint64_t>(static_cast<int64_t>(k));
  } else {
    const LargeReduction y = reduce_large(a);
    quadrant = y.quadrant;
    const uint64_t f_hi = y.f_hi, f_lo = y.f_lo;
    // The fraction in four exact 32-bit pieces, summed from the smallest.
    DD f{static_cast<double>(f_lo & 0xFFFFFFFF) * 0x1p-128, 0};
    f = f + DD{static_cast<double>(f_lo >> 32) * 0x1p-96, 0};
    f = f + DD{static_cast<double>(f_hi & 0xFFFFFFFF) * 0x1p-64, 0};
    f = f + DD{static_cast<double>(f_hi >> 32) * 0x1p-32, 0};
    r = (y.negative ? -f : f) * HALF_PI_DD;
    negate = std::signbit(a);
  }
  DD s = dd_sin_by_quadrant(r, quadrant);
  if (negate) s = -s;
  // hi rounds to the Single that hi + lo does unless hi lies on a midpoint
  // between two Singles: then lo's sign decides (the sine is never on one).
  uint64_t hi_bits;
  std::memcpy(&hi_bits, &s.hi, sizeof hi_bits);
  constexpr uint64_t DROPPED = (uint64_t{1} << 29) - 1, HALF = uint64_t{1} << 28;
  if ((hi_bits & DROPPED) == HALF && s.lo != 0) {
    hi_bits += (s.lo > 0) == (s.hi > 0) ? 1 : -1;  // a step off the midpoint, toward lo
    std::memcpy(&s.hi, &hi_bits, sizeof hi_bits);
  }
  return static_cast<float>(s.hi);
}

}  // namespace sine_detail

namespace {

// Out of line: the memo's answer, the frequent one, is then a few
// instructions where SIN_SINGLE is inlined (in WebAssembly, the whole
// function's frame was set up for every call).
[[gnu::noinline]] float sin_single_uncached(float a) {
  const double s = sine_detail::sin_double(a);
  if (!sine_detail::near_midpoint(s)) return static_cast<float>(s);
  return sine_detail::sin_extended(a);
}

}  // namespace

namespace sine_detail {

double sin_double(float a) {
  const float magnitude = std::fabs(a);
  if (magnitude < 0x1p23f) return sin_reduced(a);
  if (magnitude <= std::numeric_limits<float>::max()) return sin_large(a);
  return std::numeric_limits<double>::quiet_NaN();  // infinities and NaNs: the extended sine's
}

bool near_midpoint(double s) {
  // The double sine is within 2^-50 of the true value (relative), that is
  // within 8 units in its last place (our own reductions, below 2^23 and
  // above, and series); the extended sine is within 2^-63. Where the double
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

// The extended sine: the x87's sinl where long double is the x87 format, a
// quad-precision sinl where it is that, our double-double elsewhere. All round to the same Single
// for every argument: scripts/sine-check.sh compares all 2^32 of them with a
// correctly rounded reference, and the tests check a table of the hard ones
// on every target.
// Out of line: in WebAssembly its long double goes through memory, and the
// frame for that was set up on every call of the function it was inlined into.
[[gnu::noinline]] float sin_extended(float a) {
  // The x87's format or IEEE quadruple precision: the library's sinl. A
  // long double that is a double (32-bit ARM) or a pair of doubles (POWER)
  // rounds some of the hard cases wrong: our own double-double sine there.
  if constexpr (std::numeric_limits<long double>::digits == 64 ||
                std::numeric_limits<long double>::digits == 113) {
    return static_cast<float>(sinl(a));
  } else {
    return sin_double_double(a);
  }
}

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
