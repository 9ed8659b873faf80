// The page scaled to a picture of any size: by the largest whole numbers
// that fit (nearest neighbour), then by one linear step to the final size,
// so that every line of one page pixel keeps one weight and only its edges
// blend. The picture as shown (output/as_shown.h) and the beam's graticule
// (light/beam_picture.h) are this.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/graphics/page.h"

namespace light {

// `page` at w x h: 0xRRGGBB, row by row.
std::vector<uint32_t> scaled_page(const pc::PageView& page, int w, int h);

// Where each of `out` pixels along an axis of `page` pixels takes its colour
// from: two page pixels, and the second's weight in 256ths.
struct Tap {
  int a, b, weight;
};
std::vector<Tap> scaled_taps(int page, int out);

}  // namespace light
