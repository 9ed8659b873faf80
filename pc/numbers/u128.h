// An unsigned 128-bit integer for the software unit: the compiler's own
// where it has one (GCC and Clang on 64-bit targets), else U128Parts, two
// 64-bit halves with the few operations the unit uses, and the full product
// of two 64-bit integers either way.
#pragma once

#include <cstdint>

namespace pc {

// Two 64-bit halves. Shifts take counts from 0 to 127, as the built-in
// type's do; arithmetic wraps modulo 2^128.
struct U128Parts {
  uint64_t hi = 0, lo = 0;
  constexpr U128Parts() = default;
  constexpr U128Parts(uint64_t low) : lo(low) {}  // implicit, as the built-in type converts
  constexpr U128Parts(uint64_t high, uint64_t low) : hi(high), lo(low) {}
  explicit constexpr operator uint64_t() const { return lo; }

  friend constexpr U128Parts operator<<(U128Parts x, int n) {
    if (n == 0) return x;
    if (n >= 64) return {x.lo << (n - 64), 0};
    return {(x.hi << n) | (x.lo >> (64 - n)), x.lo << n};
  }
  friend constexpr U128Parts operator>>(U128Parts x, int n) {
    if (n == 0) return x;
    if (n >= 64) return {0, x.hi >> (n - 64)};
    return {x.hi >> n, (x.lo >> n) | (x.hi << (64 - n))};
  }
  friend constexpr U128Parts operator|(U128Parts a, U128Parts b) {
    return {a.hi | b.hi, a.lo | b.lo};
  }
  friend constexpr U128Parts operator+(U128Parts a, U128Parts b) {
    const uint64_t lo = a.lo + b.lo;
    return {a.hi + b.hi + (lo < a.lo ? 1 : 0), lo};
  }
  friend constexpr U128Parts operator-(U128Parts a, U128Parts b) {
    return {a.hi - b.hi - (a.lo < b.lo ? 1 : 0), a.lo - b.lo};
  }
  constexpr U128Parts& operator<<=(int n) { return *this = *this << n; }
  friend constexpr bool operator==(U128Parts a, U128Parts b) = default;
};

// The full product of two 64-bit integers in four 32-bit ones, each exact
// in 64 bits: what a target without a 128-bit multiply does.
constexpr U128Parts product_in_parts(uint64_t a, uint64_t b) {
  constexpr uint64_t LOW32 = 0xFFFFFFFFu;
  const uint64_t al = a & LOW32, ah = a >> 32, bl = b & LOW32, bh = b >> 32;
  const uint64_t ll = al * bl, lh = al * bh, hl = ah * bl, hh = ah * bh;
  const uint64_t mid = (ll >> 32) + (lh & LOW32) + (hl & LOW32);  // below 3 x 2^32
  return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & LOW32)};
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 U128;
constexpr U128 to_u128(U128Parts x) { return U128{x.hi} << 64 | x.lo; }
#else
using U128 = U128Parts;
constexpr U128 to_u128(U128Parts x) { return x; }
#endif

}  // namespace pc
