// The window's icon, drawn here rather than read from a file: the scope's
// screen, a turning ellipse in the trace's green on black, in a grey bezel
// with a light rim that shows on dark panels as on light ones.
#pragma once

#include <cstdint>
#include <vector>

namespace displays {

// A `size` x `size` icon, row by row, as 0xAARRGGBB (transparent outside the
// bezel's rounded corners).
std::vector<uint32_t> window_icon(int size);

}  // namespace displays
