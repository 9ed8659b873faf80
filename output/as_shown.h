// The picture as the window and the page show it: the page at the monitor's
// 4:3, scaled by the largest whole numbers that fit (nearest neighbour), then
// by one linear step to the final size, so that every line of one page pixel
// keeps one weight and only its edges blend.
#pragma once

#include <cstdint>
#include <vector>

#include "light/beam_picture.h"
#include "light/scaled_page.h"
#include "pc/graphics/page.h"

namespace output {

// How a picture is written: the exact page (640 x 350, one pixel a page
// pixel), as shown (4:3, square pixels), or as shown with the trace as the
// scope's beam (light/beam_picture.h).
enum class Shape { page, shown, beam };

// A shape, and for the beam its afterglow's time constant.
struct Look {
  Look(Shape s = Shape::page,
       int afterglow = light::DEFAULT_AFTERGLOW_MS)  // NOLINT: a Shape is a Look
      : shape(s), afterglow_ms(afterglow) {}
  Shape shape;
  int afterglow_ms;
};

// The size of a picture as shown: the page's width, at 4:3.
inline constexpr int SHOWN_WIDTH = 640;
inline constexpr int SHOWN_HEIGHT = 480;
// A page pixel shown at 4:3 is 4/640 wide and 3/350 high: 35 wide for 48 high.
inline constexpr int PAGE_PIXEL_WIDTH = 35;
inline constexpr int PAGE_PIXEL_HEIGHT = 48;

// `page` as shown at w x h: 0xRRGGBB, row by row.
inline std::vector<uint32_t> as_shown(const pc::PageView& page, int w, int h) {
  return light::scaled_page(page, w, h);
}

using light::Tap;
inline std::vector<Tap> shown_taps(int page, int out) { return light::scaled_taps(page, out); }

}  // namespace output
