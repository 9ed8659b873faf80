// The visual page in the window's pixel format (32-bit 0xAARRGGBB, row by
// row), kept up to date by converting only the blocks that differ from the
// page converted last time: a frame changes a few thousand pixels of 224,000.
// Only blocks that either page may have drawn in are compared.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/graph.h"

namespace platform {

class PageToRgba {
 public:
  PageToRgba() : rgba_(static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT, 0) {}

  // Brings the picture up to the page; returns the rows that changed as
  // [first, last), empty when nothing did.
  std::pair<int, int> update(const PageView& page) {
    uint32_t lut[16];
    for (int i = 0; i < 16; ++i) lut[i] = 0xFF000000u | (*page.palette)[i];
    if (!valid_ || std::memcmp(lut, lut_, sizeof lut) != 0) {
      std::memcpy(lut_, lut, sizeof lut);
      // No index is 0xFF: every pixel converts. The padding rows below the
      // page are never drawn, so they stay equal and are never converted.
      std::memset(shadow_.data(), 0xFF, shadow_.size());
      for (int c = 0; c < STRIPS; ++c) {
        std::memset(shadow_.data() + c * STRIP_BYTES + PAGE_HEIGHT * STRIP_WIDTH, 0,
                    (STRIP_ROWS - PAGE_HEIGHT) * STRIP_WIDTH);
      }
      shadow_used_.fill(1);
      valid_ = true;
    }
    int first = PAGE_HEIGHT, last = 0;
    for (int group = 0; group < BLOCKS; group += 8) {
      uint64_t now = 0x0101010101010101, before;  // without marks, every block is in use
      if (page.used != nullptr) std::memcpy(&now, page.used->data() + group, 8);
      std::memcpy(&before, shadow_used_.data() + group, 8);
      std::memcpy(shadow_used_.data() + group, &now, 8);
      for (uint64_t look = now | before; look != 0; look &= look - 1) {
        const int block = group + std::countr_zero(look) / 8;
        const uint8_t* const src = page.pixels + block * BLOCK_BYTES;
        uint8_t* const old = shadow_.data() + block * BLOCK_BYTES;
        if (same_block(src, old)) continue;  // most used blocks hold what they held last time
        // Four rows of a strip, one chunk each.
        const int x = block / BLOCKS_PER_STRIP * STRIP_WIDTH;
        const int y0 = block % BLOCKS_PER_STRIP * BLOCK_ROWS;
        const int y1 = std::min(y0 + BLOCK_ROWS, PAGE_HEIGHT);
        for (int y = y0; y < y1; ++y) {
          const uint8_t* const now_row = src + (y - y0) * STRIP_WIDTH;
          uint8_t* const old_row = old + (y - y0) * STRIP_WIDTH;
          uint32_t* const dst = rgba_.data() + y * PAGE_WIDTH + x;
          for (unsigned changed = differing_bytes(now_row, old_row); changed != 0;
               changed &= changed - 1) {
            const unsigned i = static_cast<unsigned>(std::countr_zero(changed));
            dst[i] = lut_[now_row[i] & 15];
          }
        }
        std::memcpy(old, src, BLOCK_BYTES);
        first = std::min(first, y0);
        last = std::max(last, y1);
      }
    }
    return first < last ? std::pair{first, last} : std::pair{0, 0};
  }

  const uint32_t* pixels() const { return rgba_.data(); }
  static constexpr int PITCH = PAGE_WIDTH * 4;

 private:
  // Bit i is set where byte i of the two chunks differs.
  static unsigned differing_bytes(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFFu;
#else
    unsigned differ = 0;
    for (int i = 0; i < STRIP_WIDTH; ++i) differ |= static_cast<unsigned>(a[i] != b[i]) << i;
    return differ;
#endif
  }

  static bool same_block(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    __m128i same = _mm_set1_epi8(-1);
    for (int i = 0; i < BLOCK_BYTES / 16; ++i) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a) + i);
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b) + i);
      same = _mm_and_si128(same, _mm_cmpeq_epi8(x, y));
    }
    return _mm_movemask_epi8(same) == 0xFFFF;
#else
    return std::memcmp(a, b, BLOCK_BYTES) == 0;
#endif
  }

  std::vector<uint32_t> rgba_;
  std::array<uint8_t, PAGE_BYTES> shadow_{};  // the page converted last
  BlockMap shadow_used_{};                    // the blocks it may use
  uint32_t lut_[16] = {};
  bool valid_ = false;
};

}  // namespace platform
