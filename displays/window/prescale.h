// The window's picture on the processor: the whole-number nearest-neighbour
// prescale of the page's 32-bit pixels (PageToRgba's, or their afterglow's),
// only where they changed, so that the GPU draws the picture once, with one
// linear scale.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "displays/page_rgba.h"
#include "pc/graphics/page.h"

namespace displays {

// The page scaled by whole numbers kx and ky, nearest neighbour.
class Prescale {
 public:
  void resize(int kx, int ky) {
    kx_ = kx;
    ky_ = ky;
    pixels_.assign(static_cast<size_t>(width()) * height(), 0xFF000000u);
  }
  int width() const { return pc::PAGE_WIDTH * kx_; }
  int height() const { return pc::PAGE_HEIGHT * ky_; }
  int kx() const { return kx_; }
  int ky() const { return ky_; }
  const uint32_t* pixels() const { return pixels_.data(); }

  // Scales the dirty part of `page` (PAGE_WIDTH wide); returns it scaled.
  Dirty update(const uint32_t* page, Dirty d) {
    const int w = width();
    for (int y = d.y0; y < d.y1; ++y) {
      uint32_t* row = &pixels_[static_cast<size_t>(y) * ky_ * w];
      const uint32_t* src = page + static_cast<size_t>(y) * pc::PAGE_WIDTH;
      for (int x = d.x0; x < d.x1; ++x) std::fill_n(row + x * kx_, kx_, src[x]);
      for (int r = 1; r < ky_; ++r) {
        std::copy(row + d.x0 * kx_, row + d.x1 * kx_,
                  row + static_cast<size_t>(r) * w + d.x0 * kx_);
      }
    }
    return {d.x0 * kx_, d.y0 * ky_, d.x1 * kx_, d.y1 * ky_};
  }

 private:
  int kx_ = 1, ky_ = 1;
  std::vector<uint32_t> pixels_;
};

}  // namespace displays
