// The visual page in the window's pixel format (32-bit 0xAARRGGBB, row by
// row), kept up to date by converting only the blocks that differ from the
// page converted last time: a frame changes a few thousand pixels of 224,000.
// Only blocks that either page may have drawn in are compared.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pc/graphics/bytes16.h"
#include "pc/graphics/graph.h"

namespace displays {

using pc::BLOCK_BYTES;
using pc::BLOCK_ROWS;
using pc::BlockMap;
using pc::BLOCKS;
using pc::BLOCKS_PER_STRIP;
using pc::differing_bytes16;
using pc::equal_bytes64;
using pc::nonzero_bytes16;
using pc::PAGE_BYTES;
using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;
using pc::PageView;
using pc::STRIP_WIDTH;

// A rectangle [x0, x1) x [y0, y1) of a picture.
struct Dirty {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

class PageToRgba {
 public:
  PageToRgba() : rgba_(static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT, 0) {}

  // Brings the picture up to the page; returns the rectangle that changed
  // (whole blocks), empty when nothing did.
  Dirty update(const PageView& page) {
    uint32_t lut[16];
    for (int i = 0; i < 16; ++i) lut[i] = 0xFF000000u | (*page.palette)[i];
    if (!valid_ || std::memcmp(lut, lut_, sizeof lut) != 0) {
      std::memcpy(lut_, lut, sizeof lut);
      std::memset(shadow_.data(), 0xFF, shadow_.size());  // no index is 0xFF: every pixel converts
      shadow_used_.fill(1);
      valid_ = true;
    }
    int first = PAGE_HEIGHT, last = 0, left = PAGE_WIDTH, right = 0;
    for (int group = 0; group < BLOCKS; group += 16) {
      const uint8_t* const now = page.used != nullptr ? page.used->data() + group : nullptr;
      uint8_t* const before = shadow_used_.data() + group;
      unsigned look = now != nullptr ? nonzero_bytes16(now) : 0xFFFFu;  // unmarked: all in use
      look |= nonzero_bytes16(before);
      if (now != nullptr) {
        std::memcpy(before, now, 16);
      } else {
        std::memset(before, 1, 16);
      }
      for (; look != 0; look &= look - 1) {
        const int block = group + std::countr_zero(look);
        const uint8_t* const src = page.pixels + block * BLOCK_BYTES;
        uint8_t* const old = shadow_.data() + block * BLOCK_BYTES;
        if (equal_bytes64(src, old)) continue;  // most used blocks hold what they held last time
        // Four rows of a strip, one chunk each, but for the padding rows below the page.
        const int x = block / BLOCKS_PER_STRIP * STRIP_WIDTH;
        const int y0 = block % BLOCKS_PER_STRIP * BLOCK_ROWS;
        const int rows = std::min(BLOCK_ROWS, PAGE_HEIGHT - y0);
        for (int row = 0; row < rows; ++row) {
          uint32_t* const dst = rgba_.data() + (y0 + row) * PAGE_WIDTH + x;
          const int at = row * STRIP_WIDTH;
          for (unsigned bits = differing_bytes16(src + at, old + at); bits != 0; bits &= bits - 1) {
            const int i = std::countr_zero(bits);  // only the pixels that changed
            dst[i] = lut_[src[at + i] & 15];
          }
        }
        std::memcpy(old, src, BLOCK_BYTES);
        first = std::min(first, y0);
        last = std::max(last, y0 + rows);
        left = std::min(left, x);
        right = std::max(right, x + STRIP_WIDTH);
      }
    }
    return first < last ? Dirty{left, first, right, last} : Dirty{};
  }

  const uint32_t* pixels() const { return rgba_.data(); }
  static constexpr int PITCH = PAGE_WIDTH * 4;

 private:
  std::vector<uint32_t> rgba_;
  std::array<uint8_t, PAGE_BYTES> shadow_{};  // the page converted last
  BlockMap shadow_used_{};                    // the blocks it may use
  uint32_t lut_[16] = {};
  bool valid_ = false;
};

}  // namespace displays
