// The visual page in the window's pixel format (32-bit 0xAARRGGBB, row by
// row), kept up to date by converting only the pixels of the blocks that
// differ from the page converted last time (the page walk's PageShadow): a
// frame changes a few thousand pixels of 224,000.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

#include "pc/graphics/bytes16.h"
#include "pc/graphics/page.h"
#include "pc/graphics/page_walk.h"

namespace displays {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;
using pc::PageView;
using Dirty = pc::Rect;

class PageToRgba {
 public:
  PageToRgba() : rgba_(static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT, 0) {}

  // Brings the picture up to the page; returns the rectangle that changed
  // (whole blocks), empty when nothing did.
  Dirty update(const PageView& page) {
    if (!lut_ready_) {  // the program's palette, which never changes
      for (int i = 0; i < 16; ++i) lut_[i] = 0xFF000000u | (*page.palette)[i];
      lut_ready_ = true;
    }
    return shadow_.update(page, [this](int block, const uint8_t* src, const uint8_t* old) {
      const pc::BlockPlace at = pc::place_of_block(block);
      for (int row = 0; row < at.rows; ++row) {
        uint32_t* const dst = rgba_.data() + (at.y + row) * PAGE_WIDTH + at.x;
        const int i0 = row * pc::STRIP_WIDTH;
        for (unsigned bits = pc::differing_bytes16(src + i0, old + i0); bits != 0;
             bits &= bits - 1) {
          const int i = std::countr_zero(bits);  // only the pixels that changed
          dst[i] = lut_[src[i0 + i] & 15];
        }
      }
    });
  }

  const uint32_t* pixels() const { return rgba_.data(); }
  static constexpr int PITCH = PAGE_WIDTH * 4;

 private:
  std::vector<uint32_t> rgba_;
  pc::PageShadow shadow_;  // the page converted last
  uint32_t lut_[16] = {};  // each colour of the palette, opaque
  bool lut_ready_ = false;
};

}  // namespace displays
