// Sixteen bytes at a time, as masks of one bit a byte, for the scans of a
// page's block marks and the comparisons of its blocks; eight marks at a
// time as the bits of a byte, and the places of those set; and blocks laid
// over blocks. SSE2 where there is one (every x86-64), plain loops elsewhere.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc {

// Bit i is set where p[i] is not 0.
inline unsigned nonzero_bytes16(const uint8_t* p) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) &
         0xFFFFu;
#else
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<unsigned>(p[i] != 0) << i;
  return bits;
#endif
}

// Bit i is set where a[i] and b[i] differ.
inline unsigned differing_bytes16(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
#else
  unsigned bits = 0;
  for (int i = 0; i < 16; ++i) bits |= static_cast<unsigned>(a[i] != b[i]) << i;
  return bits;
#endif
}

// Whether the 64 bytes at a and b are equal.
inline bool equal_bytes64(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
  __m128i same = _mm_set1_epi8(-1);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a) + i);
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b) + i);
    same = _mm_and_si128(same, _mm_cmpeq_epi8(x, y));
  }
  return _mm_movemask_epi8(same) == 0xFFFF;
#else
  return std::memcmp(a, b, 64) == 0;
#endif
}

// The 64 bytes at p with those of `over` laid over them where these are not 0.
inline void overlay_bytes64(uint8_t* p, const uint8_t* over) {
#if defined(__SSE2__)
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    __m128i* const at = reinterpret_cast<__m128i*>(p) + i;
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(over) + i);
    const __m128i keep = _mm_cmpeq_epi8(o, _mm_setzero_si128());
    _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), keep), o));
  }
#else
  for (int i = 0; i < 64; ++i) p[i] = over[i] != 0 ? over[i] : p[i];
#endif
}

// A word whose byte k (bits 8k up) is the k-th of eight in memory, and back:
// the processor's own order where it is little-endian, swapped where big.
constexpr uint64_t little_endian(uint64_t w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}
inline uint64_t little_endian_word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return little_endian(w);
}

// Eight bytes, each 0 or 1, as the bits of a byte: bit k is byte k. (The
// product gathers byte k's bit at bit 56 + k; every other partial product
// lands below bit 56 or above bit 63, and no two at the same bit, so none
// carries into them.)
inline unsigned bits_of_bytes8(const uint8_t* p) {
  return static_cast<unsigned>((little_endian_word(p) * 0x0102040810204080u) >> 56);
}

// Writes base + k for every bit k set in `bits` (below 256), lowest first,
// at out, and returns the place after the last: without a branch, as eight
// values from a table, of which only those of the set bits count. out must
// have room for eight.
inline uint16_t* append_bit_places(uint16_t* out, uint16_t base, unsigned bits) {
  struct Places {
    std::array<uint64_t, 256> at{};  // byte j: the place of the j-th set bit
    std::array<uint8_t, 256> count{};
  };
  static constexpr Places PLACES = [] {
    Places t;
    for (unsigned v = 0; v < 256; ++v) {
      int j = 0;
      for (unsigned k = 0; k < 8; ++k) {
        if (v & (1u << k)) t.at[v] |= uint64_t{k} << (8 * j++);
      }
      t.count[v] = static_cast<uint8_t>(j);
    }
    return t;
  }();
#if defined(__SSE2__)
  const __m128i places = _mm_unpacklo_epi8(
      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&PLACES.at[bits])), _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_add_epi16(places, _mm_set1_epi16(static_cast<short>(base))));
#else
  for (int j = 0; j < 8; ++j) {
    out[j] = static_cast<uint16_t>(base + (PLACES.at[bits] >> (8 * j) & 0xFF));
  }
#endif
  return out + PLACES.count[bits];
}

// a[i] |= b[i] for n bytes, n a multiple of 8.
inline void or_bytes(uint8_t* a, const uint8_t* b, int n) {
  for (int i = 0; i < n; i += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + i, 8);
    std::memcpy(&y, b + i, 8);
    x |= y;
    std::memcpy(a + i, &x, 8);
  }
}

}  // namespace pc
