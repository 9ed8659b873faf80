// The software unit's fast paths for the program's most frequent expressions:
// a product of two Singles, that product plus a Single, and a 16-bit integer
// times an extended constant. Each is held as the operands until it is used;
// stored as a Single or rounded to an integer it is worked out in double,
// where the double gives the unit's result, and through SoftExt where not.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>

#include "pc/numbers/double_eval.h"
#include "pc/numbers/soft_ext.h"

namespace pc {
namespace soft_detail {

// Whether double arithmetic here is double (not wider), which the fast paths need.
using pc::DOUBLE_IS_DOUBLE;

// Whether d, the double nearest an exact value X, rounds to the same Single
// as X does and as the unit's extended value of X does. A midpoint M between
// two Singles is a double and rounding is monotone, so X and d lie on the
// same side of M unless d is M; and the unit's value, 2^11 times nearer X
// than half a unit of d, can only be M where d is M too. So only a d on a
// midpoint, or outside Single's normal range, needs the unit.
constexpr bool rounds_to_single_as_exact(double d) {
  const uint64_t bits = bit_cast<uint64_t>(d);
  const uint64_t biased = bits >> 52 & 0x7FF;
  constexpr uint64_t DROPPED = (uint64_t{1} << 29) - 1, HALF = uint64_t{1} << 28;
  return biased - (1023 - 126) <= 127 + 126 && (bits & DROPPED) != HALF;
}

// A double's biased exponent field.
constexpr int biased_exponent(double d) {
  return static_cast<int>(bit_cast<uint64_t>(d) >> 52 & 0x7FF);
}

}  // namespace soft_detail

// The product of two Singles as the software unit holds it until it is used:
// the exact double (at most 48 significant bits, far inside double's
// exponent range), which is also the extended product. Stored as a Single
// or rounded to an integer it rounds from the double at once, with the
// processor's own double arithmetic; anything else goes through SoftExt.
class SingleProduct {
 public:
  constexpr SingleProduct(float a, float b) : a_(a), b_(b) {}
  constexpr operator SoftExt() const { return SoftExt::product(a_, b_); }
  // Rounded to Single, as the unit's store of it.
  constexpr float to_single() const {
    const double p = exact();
    if (p - p == 0) return static_cast<float>(p);  // finite: one rounding, from the exact value
    return unit_single(a_, b_);
  }
  // Rounded to the nearest 32-bit integer, ties to even, or the integer
  // indefinite (-2^31) for NaN, infinities and values out of range.
  constexpr int32_t round_int32() const {
    constexpr int32_t INDEFINITE = std::numeric_limits<int32_t>::min();
    const double p = exact();
    // |p| below 2^31, told by the bits without the sign (a NaN's are above
    // every number's); -2^31 itself gives the same pattern as the indefinite.
    // In integers: compared as doubles, the trace's two roundings (X1, Y1)
    // became one vector operation in WebAssembly, whose operands were loaded
    // 16 bytes at once right after being stored one by one, a load the
    // processor waits on (half the cost of the sweep's points).
    if (!(bit_cast<uint64_t>(p) << 1 < bit_cast<uint64_t>(0x1p31) << 1)) return INDEFINITE;
    // Where the sum would be rounded twice (to 64 bits, then to double), the unit.
    if (!soft_detail::DOUBLE_IS_DOUBLE) return SoftExt(*this).round_int32();
    // Below 2^31, adding 1.5 x 2^52 rounds to an integer, ties to even, and
    // the sum's low 32 bits hold it in two's complement. The one result out
    // of range, 2^31, has the indefinite's pattern.
    constexpr double ROUNDER = 0x1.8p52;
    return static_cast<int32_t>(static_cast<uint32_t>(bit_cast<uint64_t>(p + ROUNDER)));
  }
  // The product plus a Single, rounded as the unit's sum once it is used.
  constexpr class SingleProductSum plus(float c) const;
  constexpr double exact() const { return static_cast<double>(a_) * static_cast<double>(b_); }
  constexpr float a() const { return a_; }
  constexpr float b() const { return b_; }

 private:
  // The unit's store where the double cannot decide: out of line and given
  // the operands themselves, so that the frequent path around it keeps its
  // values in registers, none set out in memory for a call it does not make.
  [[gnu::noinline, gnu::cold]] static constexpr float unit_single(float a, float b) {
    return SoftExt::product(a, b).to_single();
  }

  float a_, b_;
};

// A product of two Singles plus a Single, as the unit's sum.
class SingleProductSum {
 public:
  constexpr SingleProductSum(SingleProduct p, float c) : p_(p), c_(c) {}
  // Rounded to Single: from the double sum, unless that lies on a midpoint
  // (see rounds_to_single_as_exact).
  constexpr float to_single() const {
    if constexpr (soft_detail::DOUBLE_IS_DOUBLE) {
      const double s = p_.exact() + static_cast<double>(c_);
      if (soft_detail::rounds_to_single_as_exact(s)) return static_cast<float>(s);
    }
    return unit_single(p_.a(), p_.b(), c_);
  }
  // The extended sum: the double sum where that is exact, told by the
  // exponents. The product has at most 48 significant bits, the lowest at
  // 2^(ex - 47) or above for ex its top bit's exponent, and the Single 24,
  // the lowest at 2^(ey - 23) or above; the sum's top bit is at most at
  // 2^(max(ex, ey) + 1). So it fits a double's 53 bits when ex - ey lies in
  // [-4, 28] (zeros, whose exponent field is 0, meet only each other there).
  constexpr operator SoftExt() const {
    if constexpr (soft_detail::DOUBLE_IS_DOUBLE) {
      const double x = p_.exact(), y = c_;
      const int ex = soft_detail::biased_exponent(x), ey = soft_detail::biased_exponent(y);
      if (ex != 0x7FF && static_cast<unsigned>(ex - ey + 4) <= 32) {
        const double s = x + y;  // exact
        if (s == 0) return SoftExt(bit_cast<uint64_t>(s) != 0 ? -0.0f : 0.0f);
        return SoftExt::from_finite_double(s);
      }
    }
    return SoftExt::add(SoftExt(p_), SoftExt(c_));
  }

 private:
  // The unit's store (as SingleProduct's) where the double cannot decide.
  [[gnu::noinline, gnu::cold]] static constexpr float unit_single(float a, float b, float c) {
    return SoftExt(SingleProductSum(SingleProduct(a, b), c)).to_single();
  }

  SingleProduct p_;
  float c_;
};

constexpr SingleProductSum SingleProduct::plus(float c) const { return SingleProductSum(*this, c); }

// A 16-bit integer times an extended value: stored as a Single, the sum of
// the integer times the value's two halves (SoftExt::halves), each product
// exact and so their sum the exact product, rounded once in double. It
// refers to the value, which outlives it (see the operator below): the
// halves of a constant are then known to the compiler, and nothing is copied.
class Int16Product {
 public:
  constexpr Int16Product(int16_t i, const SoftExt& e) : i_(i), e_(&e), split_(e.halves(h_)) {}
  Int16Product(int16_t, const SoftExt&&) = delete;
  constexpr operator SoftExt() const { return SoftExt::mul(SoftExt(int32_t{i_}), *e_); }
  constexpr float to_single() const {
    if (soft_detail::DOUBLE_IS_DOUBLE && split_) {
      const double i = i_;
      const double s = i * h_.hi + i * h_.lo;
      if (soft_detail::rounds_to_single_as_exact(s)) return static_cast<float>(s);
    }
    return unit_single(i_, *e_);
  }

 private:
  // The unit's store (as SingleProduct's).
  [[gnu::noinline, gnu::cold]] static constexpr float unit_single(int16_t i, const SoftExt& e) {
    return SoftExt::mul(SoftExt(int32_t{i}), e).to_single();
  }

  int16_t i_;
  const SoftExt* e_;
  SoftExt::Halves h_;
  bool split_;
};

// A 16-bit integer times an extended variable or constant (nothing that
// merely converts to one: a wider integer's product need not be exact in two
// doubles); times a temporary, the unit's product at once.
template <class I>
requires std::same_as<I, int16_t>
constexpr Int16Product operator*(I i, const SoftExt& e) { return Int16Product(i, e); }
template <class I>
requires std::same_as<I, int16_t>
constexpr SoftExt operator*(I i, SoftExt&& e) { return SoftExt::mul(SoftExt(int32_t{i}), e); }

}  // namespace pc
