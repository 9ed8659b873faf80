// The program's numbers: Single, and the extended precision every expression
// over Singles is evaluated in (a 64-bit significand, rounding to nearest
// with ties to even), rounded to Single only where it is stored or passed.
//
// `Ext` is that extended value. On x86 it is the x87 unit itself (long
// double, pc/numbers/x87.h); everywhere else, and on x86 when built with
// ONDRIVEX_SOFT_EXT, it is SoftExt (pc/numbers/soft_ext.h), integer
// arithmetic on a 64-bit significand that gives the same bits, with fast
// paths in double for the frequent expressions (pc/numbers/single_product.h).
// `Single` stores a float: arithmetic on it is extended, and assigning an
// extended value to it rounds.
#pragma once

#include <concepts>
#include <cstdint>

#if !defined(ONDRIVEX_SOFT_EXT) && !(defined(__x86_64__) || defined(__i386__))
#define ONDRIVEX_SOFT_EXT 1
#endif

#include "pc/numbers/single_product.h"
#include "pc/numbers/soft_ext.h"
#if !ONDRIVEX_SOFT_EXT
#include "pc/numbers/x87.h"
#endif

namespace pc {

#if ONDRIVEX_SOFT_EXT
using Ext = SoftExt;
// An extended constant from its parts (see SoftExt::from_parts).
constexpr Ext ext_constant(bool negative, int32_t exponent, uint64_t significand) {
  return SoftExt::from_parts(negative, exponent, significand);
}
constexpr float to_single(Ext e) { return e.to_single(); }
inline int32_t ROUND(Ext e) { return e.round_int32(); }
#endif

// A Single variable or argument. It converts to Ext on use, so every
// expression over Singles is extended; assigning an Ext rounds it.
struct Single {
  float value = 0.0f;
  constexpr Single() = default;
  constexpr Single(float f) : value(f) {}
  constexpr Single(Ext e) : value(to_single(e)) {}  // the store rounds
#if ONDRIVEX_SOFT_EXT
  constexpr Single(SingleProduct p) : value(p.to_single()) {}
  constexpr Single(SingleProductSum s) : value(s.to_single()) {}
  constexpr Single(Int16Product p) : value(p.to_single()) {}
#endif
  constexpr operator Ext() const { return Ext(value); }
};

#if ONDRIVEX_SOFT_EXT
// Two Singles, and nothing that merely converts to one (a product times a
// Single must not round the product first): their product, kept exact.
template <class A, class B>
requires std::same_as<A, Single> && std::same_as<B, Single>
constexpr SingleProduct operator*(A a, B b) { return SingleProduct(a.value, b.value); }
constexpr SingleProductSum operator+(SingleProduct p, Single c) { return p.plus(c.value); }
inline int32_t ROUND(SingleProduct p) { return p.round_int32(); }
#endif

}  // namespace pc
