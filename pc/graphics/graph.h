// The graphics layer: the VGA 640 x 350 16-colour mode with two pages, and the
// drawing operations the program calls, under their own names. Pages are one
// byte per pixel (a colour index, laid out as page.h says). What shows the
// visual page is a Monitor, which the layer above (the run) implements; with
// none, the layer is an in-memory device.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/graphics/page.h"

namespace pc {

inline constexpr int16_t VGA = 9;
inline constexpr int16_t VGAMED = 1;
inline constexpr int16_t GROK = 0;
inline constexpr int16_t GRFILENOTFOUND = -3;
inline constexpr int16_t GRINVALIDDRIVER = -4;

inline constexpr uint8_t BLACK = 0;
inline constexpr uint8_t LIGHTGREEN = 10;
inline constexpr uint8_t WHITE = 15;

// What the graphics layer drives: the display that shows the visual page.
class Monitor {
 public:
  virtual ~Monitor() = default;
  // Enters graphics mode: GROK, or an error code with the reason in `why`.
  virtual int16_t enter(std::string& why) = 0;
  // The page the program shows (SETVISUALPAGE): the monitor shows it at the
  // retrace, once the program's frame is done.
  virtual void show(const PageView& page) = 0;
  // Leaves graphics mode; the display is given back.
  virtual void leave() = 0;
};

class Graph {
 public:
  // A page's path holds this many points (a sweep of 361 draws 362).
  static constexpr size_t MAX_PATH_POINTS = 4096;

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

  PageView page(uint16_t n) const {
    return {pages_[n].data(), &DEFAULT_PALETTE, &used_[n], Path(paths_[n].data(), path_sizes_[n])};
  }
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
  // Per page, the path the current position took since the page was cleared
  // (a page never cleared stops growing at MAX_PATH_POINTS).
  std::array<std::array<PathPoint, MAX_PATH_POINTS>, PAGE_COUNT> paths_{};
  std::array<size_t, PAGE_COUNT> path_sizes_{};
};

}  // namespace pc
