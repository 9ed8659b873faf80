// The extended format in software: a 64-bit significand with the x87's
// exponent range, rounding to nearest with ties to even, NaN rules and
// integer indefinite, in integer arithmetic that gives the unit's bits on
// every target. Always built, so that the tests can hold it against the
// hardware on x86; pc/numbers/ext.h chooses which unit the program uses.
#pragma once

#include <bit>
#include <cstdint>
#include <limits>

#include "pc/numbers/u128.h"

// The unit's operations are inlined where they are used: in WebAssembly a
// call passes the value through memory, which costs more than the operation.
#if defined(__wasm__)
#define ONDRIVEX_UNIT_INLINE [[gnu::always_inline]]
#else
#define ONDRIVEX_UNIT_INLINE
#endif

namespace pc {

// std::bit_cast, which not every standard library we build with has yet.
template <class To, class From>
constexpr To bit_cast(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  return __builtin_bit_cast(To, from);
}

// The extended format in software: always built, so that the tests can hold
// it against the hardware on x86.
class SoftExt {
 public:
  constexpr SoftExt() = default;  // +0
  constexpr SoftExt(float f) { *this = from_float(f); }
  constexpr SoftExt(int32_t i) {
    if (i == 0) return;
    neg_ = i < 0;
    const uint64_t mag = neg_ ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(i))
                              : static_cast<uint64_t>(i);
    set_finite(neg_, 63 - std::countl_zero(mag), mag << std::countl_zero(mag));
  }
  // A finite, non-zero double, exactly (every double's significand fits).
  static constexpr SoftExt from_finite_double(double d) {
    const auto bits = bit_cast<uint64_t>(d);
    const auto biased = static_cast<int32_t>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0) {  // a subnormal: fraction x 2^-1074
      const int lead = 63 - std::countl_zero(fraction);
      return from_parts(bits >> 63 != 0, -1074 + lead, fraction << (63 - lead));
    }
    return from_parts(bits >> 63 != 0, biased - 1023, (uint64_t{1} << 63) | fraction << 11);
  }
  // The product of two Singles. It has at most 48 significant bits, so a
  // double holds it exactly on every target: the program's most frequent
  // multiplication, without the 128-bit one. (Zeros, infinities and NaNs
  // take the unit's own rules.)
  static constexpr SoftExt product(float a, float b) {
    const double p = static_cast<double>(a) * static_cast<double>(b);
    if (p == 0 || !(p - p == 0)) return mul(SoftExt(a), SoftExt(b));
    return from_finite_double(p);
  }
  // A finite value within double's exponent range as hi + lo exactly, hi
  // holding the top 37 bits of the significand and lo the other 27: times an
  // integer below 2^16 in magnitude each is exact in a double. False for
  // zeros, infinities, NaNs and values far outside double's range.
  struct Halves {
    double hi = 0, lo = 0;
  };
  constexpr bool halves(Halves& h) const {
    if (kind_ != Kind::FINITE || exp_ < -900 || exp_ > 900) return false;
    auto power_of_two = [](int32_t e) { return bit_cast<double>(uint64_t(e + 1023) << 52); };
    constexpr uint64_t LOW27 = (uint64_t{1} << 27) - 1;
    h.hi = static_cast<double>(sig_ >> 27) * power_of_two(exp_ - 36);
    h.lo = static_cast<double>(sig_ & LOW27) * power_of_two(exp_ - 63);
    if (neg_) h = {-h.hi, -h.lo};
    return true;
  }
  // (-1)^negative x significand x 2^(exponent - 63), the significand's top bit set.
  static constexpr SoftExt from_parts(bool negative, int32_t exponent, uint64_t significand) {
    SoftExt e;
    e.set_finite(negative, exponent, significand);
    return e;
  }

  // The unit's operations (the operators below call these): each result is
  // the exact one rounded to 64 bits, ties to even.
  static constexpr SoftExt add(SoftExt a, SoftExt b);
  static constexpr SoftExt mul(SoftExt a, SoftExt b);
  constexpr SoftExt negated() const {
    SoftExt e = *this;
    if (kind_ != Kind::NAN_) e.neg_ = !e.neg_;
    return e;
  }
  // -1, 0 or 1, or 2 when unordered (a NaN): exact.
  static constexpr int compare(SoftExt a, SoftExt b);

  // Rounded to Single, ties to even, as the unit's store of a Single does.
  constexpr float to_single() const;
  // Rounded to the nearest 32-bit integer, ties to even; NaN, infinities and
  // values out of range give the integer indefinite, -2^31.
  constexpr int32_t round_int32() const;

  // The unit's 80-bit pattern: the sign and exponent word, and the significand.
  constexpr uint16_t sign_exponent() const;
  constexpr uint64_t significand() const;

 private:
  enum class Kind : uint8_t { ZERO, FINITE, INF, NAN_ };
  using U128 = pc::U128;  // the compiler's, or two 64-bit halves (pc/numbers/u128.h)
  static constexpr int32_t EMIN = -16382, EMAX = 16383;  // the unit's normal exponents

  constexpr void set_finite(bool negative, int32_t exponent, uint64_t significand) {
    kind_ = Kind::FINITE;
    neg_ = negative;
    exp_ = exponent;
    sig_ = significand;
  }
  static constexpr SoftExt special(Kind kind, bool negative, uint64_t sig = 0) {
    SoftExt e;
    e.kind_ = kind;
    e.neg_ = negative;
    e.sig_ = sig;
    return e;
  }
  // The invalid operation's result with the exception masked: the "real indefinite".
  static constexpr SoftExt indefinite() { return special(Kind::NAN_, true, uint64_t{3} << 62); }
  static constexpr SoftExt quieted(SoftExt nan) {
    nan.sig_ |= uint64_t{1} << 62;
    return nan;
  }
  // Of two NaN operands the unit keeps the one with the larger significand.
  static constexpr SoftExt propagate(SoftExt a, SoftExt b) {
    if (a.kind_ == Kind::NAN_ && b.kind_ == Kind::NAN_) {
      return quieted((a.sig_ | (uint64_t{1} << 62)) >= (b.sig_ | (uint64_t{1} << 62)) ? a : b);
    }
    return quieted(a.kind_ == Kind::NAN_ ? a : b);
  }

  static constexpr SoftExt from_float(float f);

  // The exact value (-1)^neg x m x 2^(e - 127), m's top bit set and its
  // lowest bit sticky, rounded to `bits` significant bits with ties to even
  // and gradual underflow below 2^emin. Returns the rounded magnitude as
  // keep x 2^unit (keep 0 when it rounds to zero).
  struct Rounded {
    uint64_t keep;
    int32_t unit;
  };
  static constexpr Rounded round(U128 m, int32_t e, int bits, int32_t emin);
  // m x 2^(e - 127), m's top bit set and its lowest bit sticky, rounded to
  // the unit's 64 bits: in the normal range at once, below it through round().
  static constexpr SoftExt rounded(bool neg, U128 m, int32_t e);
  // The full product of two significands (in WebAssembly a 128-bit multiply
  // is a library call, and a 32-bit target has none; a short significand
  // needs two 32-bit products).
  static constexpr U128 product_of(uint64_t a, uint64_t b);
  // Everything but two finite operands: zeros, infinities and NaNs.
  static constexpr SoftExt add_special(SoftExt a, SoftExt b);
  static constexpr SoftExt mul_special(SoftExt a, SoftExt b);
  // The stores for everything outside Single's normal range and the 32-bit
  // integers' (zeros, infinities, NaNs, the very large and very small).
  constexpr float to_single_rare() const;
  constexpr int32_t round_int32_rare() const;
  // Shifts by a variable count in 64-bit halves: in WebAssembly a 128-bit
  // shift is a library call.
  static constexpr U128 shift_right(U128 x, int n);
  static constexpr U128 shift_left(U128 x, int n);
  // A rounded magnitude as an extended value; infinity past the unit's range.
  static constexpr SoftExt pack(bool neg, Rounded r);

  uint64_t sig_ = 0;
  int32_t exp_ = 0;
  bool neg_ = false;
  Kind kind_ = Kind::ZERO;
};

constexpr SoftExt::U128 SoftExt::shift_right(U128 x, int n) {
  const auto hi = static_cast<uint64_t>(x >> 64), lo = static_cast<uint64_t>(x);
  if (n == 0) return x;
  if (n >= 128) return 0;
  if (n >= 64) return U128{hi >> (n - 64)};
  return (U128{hi >> n} << 64) | ((lo >> n) | (hi << (64 - n)));
}

constexpr SoftExt::U128 SoftExt::shift_left(U128 x, int n) {
  const auto hi = static_cast<uint64_t>(x >> 64), lo = static_cast<uint64_t>(x);
  if (n == 0) return x;
  if (n >= 128) return 0;
  if (n >= 64) return U128{lo << (n - 64)} << 64;
  return (U128{(hi << n) | (lo >> (64 - n))} << 64) | (lo << n);
}

constexpr SoftExt::Rounded SoftExt::round(U128 m, int32_t e, int bits, int32_t emin) {
  const int p = e >= emin ? bits : bits - static_cast<int>(emin - e);  // significant bits kept
  if (p < 0) return {0, 0};
  const int drop = 128 - p;  // from 64 to 128, in 64-bit words
  const auto hi = static_cast<uint64_t>(m >> 64), lo = static_cast<uint64_t>(m);
  constexpr uint64_t TOP = uint64_t{1} << 63;
  uint64_t keep = 0;
  bool above = false, tie = false;  // the dropped bits against half a unit of the kept
  if (drop == 128) {
    above = hi > TOP || (hi == TOP && lo != 0);
    tie = hi == TOP && lo == 0;
  } else if (drop == 64) {
    keep = hi;
    above = lo > TOP;
    tie = lo == TOP;
  } else {
    const int s = drop - 64;
    keep = hi >> s;
    const uint64_t rest = hi & ((uint64_t{1} << s) - 1), half = uint64_t{1} << (s - 1);
    above = rest > half || (rest == half && lo != 0);
    tie = rest == half && lo == 0;
  }
  int carry = 0;
  if (above || (tie && (keep & 1) != 0)) {
    ++keep;
    if (keep == 0) {  // 2^64 after rounding up: one bit less
      keep = TOP;
      carry = 1;
    }
  }
  return {keep, e - 127 + drop + carry};
}

constexpr SoftExt SoftExt::pack(bool neg, Rounded r) {
  if (r.keep == 0) return special(Kind::ZERO, neg);
  const int lead = 63 - std::countl_zero(r.keep);
  const int32_t exponent = r.unit + lead;
  if (exponent > EMAX) return special(Kind::INF, neg);
  return from_parts(neg, exponent, r.keep << (63 - lead));
}

constexpr SoftExt SoftExt::from_float(float f) {
  const uint32_t bits = bit_cast<uint32_t>(f);
  const bool neg = (bits >> 31) != 0;
  const int32_t biased = static_cast<int32_t>((bits >> 23) & 0xFF);
  const uint32_t fraction = bits & 0x7FFFFF;
  if (biased == 0xFF) {
    return fraction == 0 ? special(Kind::INF, neg)
                         : special(Kind::NAN_, neg, (uint64_t{1} << 63) | uint64_t{fraction} << 40);
  }
  if (biased == 0) {
    if (fraction == 0) return special(Kind::ZERO, neg);
    const int lead = 31 - std::countl_zero(fraction);  // a subnormal: fraction x 2^-149
    return from_parts(neg, -149 + lead, uint64_t{fraction} << (63 - lead));
  }
  return from_parts(neg, biased - 127, (uint64_t{1} << 63) | uint64_t{fraction} << 40);
}

ONDRIVEX_UNIT_INLINE constexpr SoftExt SoftExt::rounded(bool neg, U128 m, int32_t e) {
  if (e < EMIN) [[unlikely]] {
    return pack(neg, round(m, e, 64, EMIN));
  }
  constexpr uint64_t TOP = uint64_t{1} << 63;
  uint64_t keep = static_cast<uint64_t>(m >> 64);
  const auto rest = static_cast<uint64_t>(m);  // against half a unit of the kept: TOP
  if (rest > TOP || (rest == TOP && (keep & 1) != 0)) {
    ++keep;
    if (keep == 0) {  // 2^64 after rounding up: one bit less
      keep = TOP;
      ++e;
    }
  }
  if (e > EMAX) return special(Kind::INF, neg);
  return from_parts(neg, e, keep);
}

ONDRIVEX_UNIT_INLINE constexpr SoftExt::U128 SoftExt::product_of(uint64_t a, uint64_t b) {
#if defined(__wasm__) || !defined(__SIZEOF_INT128__)
  if ((a & 0xFFFFFFFFu) == 0) {  // a short one (an integer, a Single): two products
    const uint64_t ah = a >> 32, low = ah * (b & 0xFFFFFFFFu), high = ah * (b >> 32);
    return (U128{high} << 64) + (U128{low} << 32);
  }
  return to_u128(product_in_parts(a, b));
#else
  return U128{a} * b;
#endif
}

ONDRIVEX_UNIT_INLINE constexpr SoftExt SoftExt::add(SoftExt a, SoftExt b) {
  if (a.kind_ != Kind::FINITE || b.kind_ != Kind::FINITE) [[unlikely]] {
    return add_special(a, b);
  }
  if (a.exp_ < b.exp_ || (a.exp_ == b.exp_ && a.sig_ < b.sig_)) {
    const SoftExt t = a;
    a = b;
    b = t;
  }
  // |a| >= |b|. Both significands with 62 bits below them; what the shift of
  // b pushes out is kept as a sticky bit, which is enough for one rounding.
  const U128 ma = U128{a.sig_} << 62;
  U128 mb = U128{b.sig_} << 62;
  const int64_t d = int64_t{a.exp_} - b.exp_;
  if (d >= 127) {
    mb = 1;
  } else if (d > 0) {
    const bool lost = shift_left(mb, 128 - static_cast<int>(d)) != 0;
    mb = shift_right(mb, static_cast<int>(d)) | (lost ? 1 : 0);
  }
  U128 m = a.neg_ == b.neg_ ? ma + mb : ma - mb;
  if (m == 0) return special(Kind::ZERO, false);
  int32_t e = a.exp_;
  // m = value / 2^(e - 125): bring its top bit to bit 127, keeping the sticky bit.
  const int lead = 127 - (m >> 64 != 0 ? std::countl_zero(static_cast<uint64_t>(m >> 64))
                                       : 64 + std::countl_zero(static_cast<uint64_t>(m)));
  m = shift_left(m, 127 - lead);
  e += lead - 125;
  return rounded(a.neg_, m, e);
}

constexpr SoftExt SoftExt::add_special(SoftExt a, SoftExt b) {
  if (a.kind_ == Kind::NAN_ || b.kind_ == Kind::NAN_) return propagate(a, b);
  if (a.kind_ == Kind::INF || b.kind_ == Kind::INF) {
    if (a.kind_ == Kind::INF && b.kind_ == Kind::INF && a.neg_ != b.neg_) return indefinite();
    return a.kind_ == Kind::INF ? a : b;
  }
  if (a.kind_ == Kind::ZERO && b.kind_ == Kind::ZERO) {
    return special(Kind::ZERO, a.neg_ && b.neg_);  // x + (-x) is +0 when rounding to nearest
  }
  return a.kind_ == Kind::ZERO ? b : a;
}

ONDRIVEX_UNIT_INLINE constexpr SoftExt SoftExt::mul(SoftExt a, SoftExt b) {
  if (a.kind_ != Kind::FINITE || b.kind_ != Kind::FINITE) [[unlikely]] {
    return mul_special(a, b);
  }
  // Exact: value = m x 2^(ea + eb - 126).
  U128 m = product_of(a.sig_, b.sig_);
  int32_t e = a.exp_ + b.exp_ + 1;
  if ((m >> 127) == 0) {
    m <<= 1;
    e -= 1;
  }
  return rounded(a.neg_ != b.neg_, m, e);
}

constexpr SoftExt SoftExt::mul_special(SoftExt a, SoftExt b) {
  const bool neg = a.neg_ != b.neg_;
  if (a.kind_ == Kind::NAN_ || b.kind_ == Kind::NAN_) return propagate(a, b);
  if (a.kind_ == Kind::INF || b.kind_ == Kind::INF) {
    if (a.kind_ == Kind::ZERO || b.kind_ == Kind::ZERO) return indefinite();
    return special(Kind::INF, neg);
  }
  return special(Kind::ZERO, neg);
}

constexpr int SoftExt::compare(SoftExt a, SoftExt b) {
  if (a.kind_ == Kind::NAN_ || b.kind_ == Kind::NAN_) return 2;
  if (a.kind_ == Kind::ZERO && b.kind_ == Kind::ZERO) return 0;
  auto sign = [](const SoftExt& x) { return x.kind_ == Kind::ZERO ? 0 : x.neg_ ? -1 : 1; };
  if (sign(a) != sign(b)) return sign(a) < sign(b) ? -1 : 1;
  if (a.kind_ == Kind::ZERO) return 0;
  // Same sign, both non-zero: compare magnitudes, then flip for negatives.
  int mag = 0;
  if (a.kind_ == Kind::INF || b.kind_ == Kind::INF) {
    mag = (a.kind_ == Kind::INF) - (b.kind_ == Kind::INF);
  } else if (a.exp_ != b.exp_) {
    mag = a.exp_ < b.exp_ ? -1 : 1;
  } else if (a.sig_ != b.sig_) {
    mag = a.sig_ < b.sig_ ? -1 : 1;
  }
  return a.neg_ ? -mag : mag;
}

ONDRIVEX_UNIT_INLINE constexpr float SoftExt::to_single() const {
  // Within Single's normal range the 40 bits below its 24 decide at once.
  if (kind_ == Kind::FINITE && exp_ >= -126 && exp_ <= 127) [[likely]] {
    constexpr uint64_t HALF = uint64_t{1} << 39, REST = (uint64_t{1} << 40) - 1;
    uint64_t keep = sig_ >> 40;  // the hidden bit included: 2^23 to 2^24 - 1
    const uint64_t rest = sig_ & REST;
    keep += rest > HALF || (rest == HALF && (keep & 1) != 0);
    // The hidden bit adds one to the exponent field, and a carry to 2^24
    // one more (up to infinity's pattern past the largest Single).
    const uint32_t bits = (static_cast<uint32_t>(exp_ + 126) << 23) + static_cast<uint32_t>(keep);
    return bit_cast<float>((neg_ ? 0x80000000u : 0) | bits);
  }
  return to_single_rare();
}

constexpr float SoftExt::to_single_rare() const {
  const uint32_t sign = neg_ ? 0x80000000u : 0;
  switch (kind_) {
    case Kind::ZERO:
      return bit_cast<float>(sign);
    case Kind::INF:
      return bit_cast<float>(sign | 0x7F800000u);
    case Kind::NAN_:  // the top of the significand, quieted
      return bit_cast<float>(sign | 0x7FC00000u | static_cast<uint32_t>(sig_ >> 40 & 0x7FFFFF));
    case Kind::FINITE:
      break;
  }
  const Rounded r = round(U128{sig_} << 64, exp_, 24, -126);
  if (r.keep == 0) return bit_cast<float>(sign);
  const int lead = 63 - std::countl_zero(r.keep);
  const int32_t exponent = r.unit + lead;
  if (exponent > 127) return bit_cast<float>(sign | 0x7F800000u);
  if (exponent < -126) return bit_cast<float>(sign | static_cast<uint32_t>(r.keep));
  const uint32_t fraction = static_cast<uint32_t>((r.keep << (63 - lead)) >> 40 & 0x7FFFFF);
  return bit_cast<float>(sign | static_cast<uint32_t>(exponent + 127) << 23 | fraction);
}

ONDRIVEX_UNIT_INLINE constexpr int32_t SoftExt::round_int32() const {
  // Below 2^31 in magnitude: the integer part and the fraction below it.
  if (kind_ == Kind::FINITE && exp_ >= -1 && exp_ <= 30) [[likely]] {
    const int fraction_bits = 63 - exp_;  // 33 to 64
    uint64_t mag = (sig_ >> 1) >> (fraction_bits - 1);
    const uint64_t frac = fraction_bits == 64 ? sig_ : sig_ << (64 - fraction_bits);
    constexpr uint64_t HALF = uint64_t{1} << 63;
    mag += frac > HALF || (frac == HALF && (mag & 1) != 0);
    if (!neg_ && mag > (uint64_t{1} << 31) - 1) return std::numeric_limits<int32_t>::min();
    return neg_ ? static_cast<int32_t>(uint64_t{0} - mag) : static_cast<int32_t>(mag);
  }
  if (kind_ == Kind::FINITE && exp_ < -1) return 0;  // below 1/2
  return round_int32_rare();
}

constexpr int32_t SoftExt::round_int32_rare() const {
  constexpr int32_t INDEFINITE = std::numeric_limits<int32_t>::min();
  if (kind_ == Kind::ZERO) return 0;
  if (kind_ != Kind::FINITE || exp_ > 31) return INDEFINITE;
  // Integers are 64-bit significands with their unit at 2^0.
  const Rounded r = round(U128{sig_} << 64, exp_, 64, 63);
  const uint64_t mag = r.keep << r.unit;  // r.unit is 0 here, or 1 after a carry
  if (neg_ ? mag > uint64_t{1} << 31 : mag > (uint64_t{1} << 31) - 1) return INDEFINITE;
  return neg_ ? static_cast<int32_t>(uint64_t{0} - mag) : static_cast<int32_t>(mag);
}

constexpr uint16_t SoftExt::sign_exponent() const {
  const uint16_t sign = neg_ ? 0x8000 : 0;
  switch (kind_) {
    case Kind::ZERO:
      return sign;
    case Kind::INF:
    case Kind::NAN_:
      return sign | 0x7FFF;
    case Kind::FINITE:
      break;
  }
  return exp_ < EMIN ? sign : static_cast<uint16_t>(sign | (exp_ + 16383));
}

constexpr uint64_t SoftExt::significand() const {
  switch (kind_) {
    case Kind::ZERO:
      return 0;
    case Kind::INF:
      return uint64_t{1} << 63;
    case Kind::NAN_:
      return sig_ | (uint64_t{1} << 63);
    case Kind::FINITE:
      break;
  }
  return exp_ < EMIN ? sig_ >> (EMIN - exp_) : sig_;  // below the normal range: a denormal
}

// At namespace scope, not hidden friends: a Single converts to SoftExt for them.
constexpr SoftExt operator+(SoftExt a, SoftExt b) { return SoftExt::add(a, b); }
constexpr SoftExt operator-(SoftExt a, SoftExt b) { return SoftExt::add(a, b.negated()); }
constexpr SoftExt operator*(SoftExt a, SoftExt b) { return SoftExt::mul(a, b); }
constexpr SoftExt operator-(SoftExt a) { return a.negated(); }
constexpr bool operator==(SoftExt a, SoftExt b) { return SoftExt::compare(a, b) == 0; }
constexpr bool operator<(SoftExt a, SoftExt b) { return SoftExt::compare(a, b) == -1; }
constexpr bool operator>(SoftExt a, SoftExt b) { return SoftExt::compare(a, b) == 1; }
constexpr bool operator<=(SoftExt a, SoftExt b) { return a < b || a == b; }
constexpr bool operator>=(SoftExt a, SoftExt b) { return a > b || a == b; }

}  // namespace pc
