// The page format: what a display sees of the graphics layer. One page is
// 640 x 350 colour indices into a 16-colour palette, stored in strips, with
// marks of the blocks a frame drew in; and the points of a path the current
// position takes (graph.h's PathObserver). Nothing here draws.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pc {

inline constexpr int PAGE_WIDTH = 640;
inline constexpr int PAGE_HEIGHT = 350;
inline constexpr int PAGE_COUNT = 2;

// Colour index to 0xRRGGBB.
using Palette = std::array<uint32_t, 16>;
inline constexpr Palette DEFAULT_PALETTE = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Pages are stored in strips 16 pixels wide, each strip top to bottom: row y
// of a strip is the 16-byte chunk at y * 16 of it. A vertical line or a glyph
// then lies in a few cache lines. Each strip has two rows of padding, never
// drawn, so that it is a whole number of 64-byte blocks of four chunks: which
// blocks a frame used is what a clear rewrites and a display compares.
inline constexpr int STRIP_SHIFT = 4;
inline constexpr int STRIP_WIDTH = 1 << STRIP_SHIFT;
inline constexpr int STRIPS = PAGE_WIDTH / STRIP_WIDTH;
inline constexpr int STRIP_ROWS = 352;
inline constexpr int STRIP_BYTES = STRIP_WIDTH * STRIP_ROWS;
inline constexpr int PAGE_BYTES = STRIP_BYTES * STRIPS;
inline constexpr int BLOCK_SHIFT = 6;
inline constexpr int BLOCK_BYTES = 1 << BLOCK_SHIFT;
inline constexpr int BLOCK_ROWS = BLOCK_BYTES / STRIP_WIDTH;
inline constexpr int BLOCKS = PAGE_BYTES / BLOCK_BYTES;
inline constexpr int BLOCKS_PER_STRIP = STRIP_BYTES / BLOCK_BYTES;
static_assert(PAGE_WIDTH % STRIP_WIDTH == 0 && STRIP_ROWS >= PAGE_HEIGHT);
static_assert(STRIP_BYTES % BLOCK_BYTES == 0 && BLOCKS % 16 == 0);

// Where pixel (x, y) lives in a page.
constexpr int pixel_offset(int x, int y) {
  return (x >> STRIP_SHIFT) * STRIP_BYTES + y * STRIP_WIDTH + (x & (STRIP_WIDTH - 1));
}

// Which blocks of a page are in use: one byte a block, 0 or 1. A byte, not a
// bit, so that marking a pixel's block is a plain store.
using BlockMap = std::array<uint8_t, BLOCKS>;

// A point of a page.
struct Point {
  int16_t x;
  int16_t y;
  bool operator==(const Point&) const = default;
};

// One point of the path the current position took on a page since it was
// cleared: moved to (a jump: nothing drawn) or drawn to (a line from the
// point before). What LINE, RECTANGLE and OUTTEXTXY draw is not on it.
struct PathPoint {
  int16_t x;
  int16_t y;
  bool drawn;
  bool operator==(const PathPoint&) const = default;
};
using Path = std::span<const PathPoint>;

// A read-only view of one page: PAGE_WIDTH x PAGE_HEIGHT colour indices, laid
// out in strips (see pixel_offset).
struct PageView {
  const uint8_t* pixels;
  const Palette* palette;
  // The blocks that may hold something other than colour 0; every other
  // block is all 0. nullptr: any block may hold anything.
  const BlockMap* used = nullptr;
  uint8_t at(int x, int y) const { return pixels[pixel_offset(x, y)]; }
};

}  // namespace pc
