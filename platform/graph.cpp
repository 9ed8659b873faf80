// The graphics layer's operations over two in-memory pages.
#include "platform/graph.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/font8x8.h"
#include "platform/line.h"
#include "platform/runtime.h"

namespace platform {

// Draws lines, rectangles and text into byte-per-pixel pages in memory and hands the visual page
// to the monitor, if there is one. INITGRAPH has to succeed first: until then page selection
// halts, while drawing and clearing do nothing. Drawing goes to the active page, so a frame can be
// built unseen while the other page is visual. Lines and whole glyph rows mark the chunks they
// touch in dirty_, and CLEARDEVICE wipes only marked chunks, so a pixel written without its mark
// would survive a clear.
void Graph::INITGRAPH(int16_t& driver, int16_t& mode, std::string_view /*path*/) {
  // No driver file is needed: the path is where one would be sought, and is unused.
  std::string why;
  int16_t result = GROK;
  if (driver != VGA || mode != VGAMED) {
    result = GRINVALIDDRIVER;
  } else if (monitor_ != nullptr) {
    result = monitor_->enter(why);
  }
  // The caller learns of a failure through driver, which becomes negative (-4 for a wrong driver
  // or mode); pages and state stay as they were.
  if (result != GROK) {
    driver = result;
    return;
  }
  initialized_ = true;
  for (auto& p : pages_) p.fill(BLACK);
  for (auto& d : dirty_) d.fill(0);
  active_ = visual_ = 0;
  color_ = WHITE;
  cp_x_ = cp_y_ = 0;
}

void Graph::require_graphics() const {
  if (!initialized_) HALT(1, "Graphics error: Graphics not initialized (use INITGRAPH)\n");
}

void Graph::SETACTIVEPAGE(uint16_t page) {
  require_graphics();
  // An out-of-range page is ignored, which keeps active_ a valid index for the unchecked uses
  // below.
  if (page < PAGE_COUNT) active_ = page;
}

void Graph::SETVISUALPAGE(uint16_t page) {
  require_graphics();
  if (page >= PAGE_COUNT) return;
  visual_ = page;
  // Runs even when the page is already visual: each call is one shown frame, and the monitor may
  // end the program from here by throwing.
  if (monitor_ != nullptr) monitor_->show(visual());
}

void Graph::CLEARDEVICE() {
  if (!initialized_) return;
  auto& pixels = pages_[active_];
  auto& dirty = dirty_[active_];
  constexpr ChunkMask ALL = (ChunkMask{1} << CHUNKS) - 1;
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    ChunkMask chunks = dirty[y];
    if (chunks == 0) continue;
    uint8_t* row = pixels.data() + y * PAGE_WIDTH;
    if (chunks == ALL) {
      std::memset(row, BLACK, PAGE_WIDTH);
    } else {
      // Each pass wipes the chunk of the lowest set bit, then drops that bit.
      for (; chunks != 0; chunks &= chunks - 1) {
        std::memset(row + (std::countr_zero(chunks) << CHUNK_SHIFT), BLACK, 1u << CHUNK_SHIFT);
      }
    }
    dirty[y] = 0;
  }
  cp_x_ = cp_y_ = 0;
}

void Graph::CLOSEGRAPH() {
  if (!initialized_) return;
  // Cleared before leave(), which may throw: the layer then already counts as closed.
  initialized_ = false;
  if (monitor_ != nullptr) monitor_->leave();
}

// Both end points are drawn. Rows and columns on the page take the fast paths; everything else,
// rows and columns off the page included, goes to draw_line.
void Graph::draw(int x0, int y0, int x1, int y1) {
  if (!initialized_) return;
  // Locals, not members: a byte store may alias them and force reloads.
  uint8_t* const pixels = pages_[active_].data();
  ChunkMask* const dirty = dirty_[active_].data();
  const uint8_t color = color_;
  if (y0 == y1 && y0 >= 0 && y0 < PAGE_HEIGHT) {  // a row: one run of pixels
    // Ends may come in either order: x from 700 to 600 gives lo 600 and hi 639, so 40 bytes.
    const int lo = std::max(std::min(x0, x1), 0), hi = std::min(std::max(x0, x1), PAGE_WIDTH - 1);
    if (lo > hi) return;
    std::memset(pixels + y0 * PAGE_WIDTH + lo, color, static_cast<size_t>(hi - lo + 1));
    // Sets the bits from lo's chunk to hi's: for chunks 1 to 3, 16 - 2 = 14, binary 1110.
    dirty[y0] |= (ChunkMask{2} << (hi >> CHUNK_SHIFT)) - (ChunkMask{1} << (lo >> CHUNK_SHIFT));
    return;
  }
  if (x0 == x1 && x0 >= 0 && x0 < PAGE_WIDTH) {  // a column
    const int lo = std::max(std::min(y0, y1), 0), hi = std::min(std::max(y0, y1), PAGE_HEIGHT - 1);
    const ChunkMask bit = ChunkMask{1} << (x0 >> CHUNK_SHIFT);
    for (int y = lo; y <= hi; ++y) {
      pixels[y * PAGE_WIDTH + x0] = color;
      dirty[y] |= bit;
    }
    return;
  }
  draw_line(x0, y0, x1, y1, PAGE_WIDTH, PAGE_HEIGHT, [=](int x, int y) {
    pixels[y * PAGE_WIDTH + x] = color;
    dirty[y] |= ChunkMask{1} << (x >> CHUNK_SHIFT);
  });
}

void Graph::MOVETO(int16_t x, int16_t y) {
  cp_x_ = x;
  cp_y_ = y;
}

void Graph::LINETO(int16_t x, int16_t y) {
  draw(cp_x_, cp_y_, x, y);
  cp_x_ = x;
  cp_y_ = y;
}

void Graph::LINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { draw(x1, y1, x2, y2); }

void Graph::RECTANGLE(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  draw(x1, y1, x2, y1);
  draw(x2, y1, x2, y2);
  draw(x2, y2, x1, y2);
  draw(x1, y2, x1, y1);
}

void Graph::OUTTEXTXY(int16_t x, int16_t y, std::string_view text) {
  if (!initialized_) return;
  // Each glyph row lights up to 8 pixels: a row wholly on the screen is
  // blended in as one 8-byte word, keeping the pixels between the glyph's.
  static constexpr auto SPREAD = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned bits = 0; bits < 256; ++bits) {
      for (int col = 0; col < 8; ++col) {
        // The leftmost pixel, bit 7, goes to the lowest byte, which is first in memory: 0x80
        // becomes 0xFF.
        if (bits & (0x80u >> col)) t[bits] |= uint64_t{0xFF} << (8 * col);  // little-endian bytes
      }
    }
    return t;
  }();
  static_assert(std::endian::native == std::endian::little, "the word blit assumes it");
  const uint64_t ink = uint64_t{0x0101010101010101} * color_;
  int left = x;
  for (const char c : text) {
    const Glyph& glyph = glyph_of(static_cast<uint8_t>(c));
    for (int row = 0; row < 8; ++row) {
      const int py = y + row;
      if (glyph[row] == 0 || py < 0 || py >= PAGE_HEIGHT) continue;
      // The word covers all 8 pixels, so a cell crossing a side edge would touch a neighbouring
      // row's bytes; such cells go pixel by pixel below.
      if (left >= 0 && left + 8 <= PAGE_WIDTH) {
        uint8_t* p = pages_[active_].data() + py * PAGE_WIDTH + left;
        const uint64_t mask = SPREAD[glyph[row]];
        uint64_t word;
        std::memcpy(&word, p, 8);
        word = (word & ~mask) | (ink & mask);
        std::memcpy(p, &word, 8);
        // Only lit pixels count for the marks: row 0x18 has three clear bits on each side, so it
        // spans left + 3 to left + 4.
        const int lit_first = left + std::countl_zero(static_cast<uint8_t>(glyph[row]));
        const int lit_last = left + 7 - std::countr_zero(static_cast<unsigned>(glyph[row]));
        dirty_[active_][py] |= (ChunkMask{2} << (lit_last >> CHUNK_SHIFT)) -
                               (ChunkMask{1} << (lit_first >> CHUNK_SHIFT));
        continue;
      }
      for (unsigned bits = glyph[row]; bits != 0; bits &= bits - 1) {
        const int px = left + 7 - std::countr_zero(bits);  // bit 7 is the leftmost pixel
        if (px >= 0 && px < PAGE_WIDTH) plot(px, py);
      }
    }
    left += 8;
  }
}

}  // namespace platform
