// The two ways a consumer of pages walks one: the blocks that changed since
// the last page it took (from the page's block marks and a copy of that
// page), and the rows of the picture, which the strips store a chunk at a
// time. Displays, recordings and screenshots all walk pages this way.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "pc/graphics/bytes16.h"
#include "pc/graphics/page.h"

namespace pc {

// A rectangle [x0, x1) x [y0, y1) of the picture.
struct Rect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// The block `block` of a page: its strip's left column and its first row,
// and how many of its rows lie on the page (the last block of a strip holds
// the two padding rows).
struct BlockPlace {
  int x, y, rows;
};
constexpr BlockPlace place_of_block(int block) {
  const int y = block % BLOCKS_PER_STRIP * BLOCK_ROWS;
  return {block / BLOCKS_PER_STRIP * STRIP_WIDTH, y, std::min(BLOCK_ROWS, PAGE_HEIGHT - y)};
}

// The last page a consumer took, to find what the next one changed. Only
// blocks that either page may have drawn in are compared.
class PageShadow {
 public:
  PageShadow() { forget(); }

  // The next update finds every block changed (a new palette, a new picture).
  void forget() {
    pixels_.fill(0xFF);  // no colour index is 0xFF
    used_.fill(1);
  }

  // Takes `page`: calls changed(block, now, before) for every block whose 64
  // bytes differ from the last page's (the page's and the copy's bytes, in
  // strip order) before it copies them, and returns the rectangle of those
  // blocks, empty when none changed.
  template <class Changed>
  Rect update(const PageView& page, Changed&& changed) {
    int top = PAGE_HEIGHT, bottom = 0, left = PAGE_WIDTH, right = 0;
    for (int group = 0; group < BLOCKS; group += 16) {
      const uint8_t* const now = page.used != nullptr ? page.used->data() + group : nullptr;
      uint8_t* const before = used_.data() + group;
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
        uint8_t* const old = pixels_.data() + block * BLOCK_BYTES;
        if (equal_bytes64(src, old)) continue;  // most used blocks hold what they held last time
        changed(block, src, static_cast<const uint8_t*>(old));
        std::memcpy(old, src, BLOCK_BYTES);
        const BlockPlace at = place_of_block(block);
        top = std::min(top, at.y);
        bottom = std::max(bottom, at.y + at.rows);
        left = std::min(left, at.x);
        right = std::max(right, at.x + STRIP_WIDTH);
      }
    }
    return top < bottom ? Rect{left, top, right, bottom} : Rect{};
  }
  Rect update(const PageView& page) {
    return update(page, [](int, const uint8_t*, const uint8_t*) {});
  }

  // The last page taken (all 0xFF before the first), as a view.
  PageView view(const Palette* palette) const { return {pixels_.data(), palette, &used_}; }

 private:
  std::array<uint8_t, PAGE_BYTES> pixels_;
  BlockMap used_;
};

// Row y of the picture, columns [x0, x1), as plain bytes into `out`.
inline void copy_row(const uint8_t* pixels, int y, uint8_t* out, int x0 = 0, int x1 = PAGE_WIDTH) {
  for (int x = x0; x < x1;) {
    const int end = std::min(x1, (x | (STRIP_WIDTH - 1)) + 1);  // to the end of x's strip
    std::memcpy(out + (x - x0), pixels + pixel_offset(x, y), static_cast<size_t>(end - x));
    x = end;
  }
}

}  // namespace pc
