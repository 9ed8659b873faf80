// The picture as the window and the page show it: the page at the monitor's
// 4:3, scaled by the largest whole numbers that fit (nearest neighbour), then
// by one linear step to the final size, so that every line of one page pixel
// keeps one weight and only its edges blend.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/graphics/page.h"

namespace output {

// How a picture is written: the exact page (640 x 350, one pixel a page
// pixel), or as shown (4:3, square pixels).
enum class Shape { page, shown };

// The size of a picture as shown: the page's width, at 4:3.
inline constexpr int SHOWN_WIDTH = 640;
inline constexpr int SHOWN_HEIGHT = 480;
// A page pixel shown at 4:3 is 4/640 wide and 3/350 high: 35 wide for 48 high.
inline constexpr int PAGE_PIXEL_WIDTH = 35;
inline constexpr int PAGE_PIXEL_HEIGHT = 48;

// `page` as shown at w x h: 0xRRGGBB, row by row.
std::vector<uint32_t> as_shown(const pc::PageView& page, int w, int h);

// Where each of `out` pixels along an axis of `page` pixels takes its colour
// from: two page pixels, and the second's weight in 256ths.
struct Tap {
  int a, b, weight;
};
std::vector<Tap> shown_taps(int page, int out);

}  // namespace output
