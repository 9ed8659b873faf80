// The window's icon: the scope's screen in a bezel, transparent outside it.
#include <gtest/gtest.h>

#include "displays/window/window_icon.h"

namespace {

uint32_t alpha(uint32_t p) { return p >> 24; }
bool green_trace(uint32_t p) {
  return alpha(p) == 255 && (p >> 8 & 0xFF) > 200 && (p >> 16 & 0xFF) < 120;
}

TEST(WindowIcon, ScreenInABezelWithTheTraceRisingToTheRight) {
  for (const int size : {16, 24, 64}) {
    SCOPED_TRACE(size);
    const std::vector<uint32_t> icon = displays::window_icon(size);
    ASSERT_EQ(icon.size(), static_cast<size_t>(size) * size);
    auto at = [&](int x, int y) { return icon[static_cast<size_t>(y) * size + x]; };
    // The rounded corners are (mostly) transparent; the bezel's edges are opaque.
    EXPECT_LT(alpha(at(0, 0)), 128u);
    EXPECT_LT(alpha(at(size - 1, size - 1)), 128u);
    EXPECT_EQ(alpha(at(size / 2, 0)), 255u);
    EXPECT_EQ(alpha(at(0, size / 2)), 255u);
    // The trace rises to the right: its rightmost point is above the middle and its leftmost.
    int left = size, left_y = 0, right = -1, right_y = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        if (!green_trace(at(x, y))) continue;
        if (x < left) left = x, left_y = y;
        if (x > right) right = x, right_y = y;
      }
    }
    ASSERT_GE(right, 0);
    EXPECT_LT(right_y, size / 2);
    EXPECT_GT(left_y, right_y);
    EXPECT_GT(right - left, size / 3);
  }
}

}  // namespace
