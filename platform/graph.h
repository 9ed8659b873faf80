// The graphics layer: the VGA 640 x 350 16-colour mode with two pages, and the
// drawing operations the program calls, under their own names. Pages are one
// byte per pixel (a colour index). What shows the visual page is a Monitor
// below this layer; with none, the layer is an in-memory device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int16_t VGA = 9;
inline constexpr int16_t VGAMED = 1;
inline constexpr int16_t GROK = 0;
inline constexpr int16_t GRFILENOTFOUND = -3;
inline constexpr int16_t GRINVALIDDRIVER = -4;
inline constexpr int16_t GRNOLOADMEM = -5;

inline constexpr uint8_t BLACK = 0;
inline constexpr uint8_t LIGHTGREEN = 10;
inline constexpr uint8_t WHITE = 15;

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

// A read-only view of one page: PAGE_WIDTH x PAGE_HEIGHT colour indices, laid
// out in strips (see pixel_offset).
struct PageView {
  const uint8_t* pixels;
  const Palette* palette;
  // The blocks that may hold something other than colour 0; every other
  // block is all 0. nullptr: any block may hold anything.
  const BlockMap* used = nullptr;
  uint8_t at(int x, int y) const { return pixels[pixel_offset(x, y)]; }
  bool may_be_used(int block) const { return used == nullptr || (*used)[block] != 0; }
};

// What the graphics layer drives: the display that shows the visual page.
class Monitor {
 public:
  virtual ~Monitor() = default;
  // Enters graphics mode: GROK, or an error code with the reason in `why`.
  virtual int16_t enter(std::string& why) = 0;
  // Shows the page (at the next retrace).
  virtual void show(const PageView& page) = 0;
  // Leaves graphics mode; the display is given back.
  virtual void leave() = 0;
};

class Graph {
 public:
  explicit Graph(Monitor* monitor = nullptr) : monitor_(monitor) {}

  void INITGRAPH(int16_t& driver, int16_t& mode, std::string_view path);
  int16_t GETMAXX() const { return PAGE_WIDTH - 1; }
  int16_t GETMAXY() const { return PAGE_HEIGHT - 1; }
  void SETACTIVEPAGE(uint16_t page);
  void SETVISUALPAGE(uint16_t page);
  // Clears the active page to the background and moves the current position to (0, 0).
  void CLEARDEVICE();
  void CLOSEGRAPH();

  void SETCOLOR(uint16_t color) { color_ = static_cast<uint8_t>(color & 15); }
  void MOVETO(int16_t x, int16_t y);
  // Draws from the current position to (x, y), clipped, and moves there.
  void LINETO(int16_t x, int16_t y);
  // Draws between the two points; the current position stays.
  void LINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  // The outline as four lines: top x1 to x2, right y1 to y2, bottom x2 to x1, left y2 to y1.
  void RECTANGLE(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  // The text in the 8 x 8 font, the first cell's top left corner at (x, y);
  // only the glyphs' lit pixels are drawn.
  void OUTTEXTXY(int16_t x, int16_t y, std::string_view text);

  bool initialized() const { return initialized_; }
  int16_t GETX() const { return cp_x_; }
  int16_t GETY() const { return cp_y_; }
  PageView page(uint16_t n) const { return {pages_[n].data(), &DEFAULT_PALETTE, &used_[n]}; }
  PageView visual() const { return page(visual_); }

 private:
  void draw(int x0, int y0, int x1, int y1);
  void require_graphics() const;

  Monitor* monitor_;
  bool initialized_ = false;
  uint16_t active_ = 0;
  uint16_t visual_ = 0;
  uint8_t color_ = WHITE;
  int16_t cp_x_ = 0;
  int16_t cp_y_ = 0;
  alignas(BLOCK_BYTES) std::array<std::array<uint8_t, PAGE_BYTES>, PAGE_COUNT> pages_{};
  // Per page, the blocks that may hold something other than the background:
  // a clear rewrites only those, so it costs what the frame drew.
  std::array<BlockMap, PAGE_COUNT> used_{};
};

}  // namespace platform
