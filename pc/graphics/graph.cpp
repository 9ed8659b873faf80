// The graphics layer's operations over two in-memory pages.
#include "pc/graphics/graph.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pc/graphics/bytes16.h"
#include "pc/graphics/font8x8.h"
#include "pc/graphics/line.h"
#include "pc/runtime/runtime.h"

namespace pc {

PageMemory::PageMemory()
    : raw_(std::calloc(1, size_t{COUNT} * PAGE_BYTES + BLOCK_BYTES)),
      base_(static_cast<uint8_t*>(raw_) +
            (-reinterpret_cast<uintptr_t>(raw_) & (BLOCK_BYTES - 1))) {
  if (raw_ == nullptr) throw std::bad_alloc();
}
PageMemory::~PageMemory() { std::free(raw_); }

namespace {

// Marks the block that holds byte `offset` of a page.
void mark(uint8_t* used, size_t offset) { used[offset >> BLOCK_SHIFT] = 1; }

// Marks the blocks that hold bytes `first` to `last` of a page.
void mark_range(uint8_t* used, int first, int last) {
  std::memset(used + (first >> BLOCK_SHIFT), 1,
              static_cast<size_t>((last >> BLOCK_SHIFT) - (first >> BLOCK_SHIFT) + 1));
}

// Sets one pixel, at byte `offset` of a page, and marks its block.
void put(uint8_t* pixels, uint8_t* used, size_t offset, uint8_t color) {
  pixels[offset] = color;
  mark(used, offset);
}

constexpr uint8_t BACKGROUND[BLOCK_BYTES] = {};

// Where column x starts in a page: pixel (x, y) is y chunks further on.
constexpr auto COLUMN_OFFSET = [] {
  std::array<size_t, PAGE_WIDTH> offsets{};
  for (int x = 0; x < PAGE_WIDTH; ++x) offsets[x] = pixel_offset(x, 0);
  return offsets;
}();

// Where pixel (x, y) of the page is: size_t all the way, with no sign
// extension per pixel.
size_t pixel_at(int x, int y) {
  return COLUMN_OFFSET[static_cast<unsigned>(x)] + static_cast<unsigned>(y) * size_t{STRIP_WIDTH};
}

}  // namespace

void Graph::INITGRAPH(int16_t& driver, int16_t& mode, std::string_view /*path*/) {
  // No driver file is needed: the path is where one would be sought, and is unused.
  std::string why;
  int16_t result = GROK;
  if (driver != VGA || mode != VGAMED) {
    result = GRINVALIDDRIVER;
  } else if (monitor_ != nullptr) {
    result = monitor_->enter(why);
  }
  if (result != GROK) {
    driver = result;
    return;
  }
  initialized_ = true;
  static_assert(BLACK == 0);  // the page memory comes zeroed
  if (!pages_.fresh) std::memset(pages_[0], BLACK, size_t{PageMemory::COUNT} * PAGE_BYTES);
  pages_.fresh = false;
  for (auto& u : used_) u.fill({});
  state_.fill({});
  overlay_.calls.clear();
  overlay_.used.fill({});
  active_ = visual_ = 0;
  if (observer_ != nullptr) {
    for (uint16_t n = 0; n < PAGE_COUNT; ++n) observer_->cleared(n);
  }
  color_ = WHITE;
  cp_x_ = cp_y_ = 0;
}

void Graph::require_graphics() const {
  if (!initialized_) HALT(1, "Graphics error: Graphics not initialized (use INITGRAPH)\n");
}

void Graph::SETACTIVEPAGE(uint16_t page) {
  require_graphics();
  if (page < PAGE_COUNT) active_ = page;
}

void Graph::SETVISUALPAGE(uint16_t page) {
  require_graphics();
  if (page >= PAGE_COUNT) return;
  visual_ = page;
  if (observer_ != nullptr) observer_->shown(page);
  if (monitor_ != nullptr) monitor_->note_visual_page(visual());
}

// Calls f(block) for every block marked in `marks`, sixteen marks at a time:
// most of a page is unused.
template <class F>
void for_marked(const uint8_t* marks, F&& f) {
  for (int group = 0; group < BLOCKS; group += 16) {
    for (unsigned m = nonzero_bytes16(marks + group); m != 0; m &= m - 1) {
      f(group + std::countr_zero(m));
    }
  }
}

void Graph::CLEARDEVICE() {
  if (!initialized_) return;
  uint8_t* const pixels = pages_[active_];
  uint8_t* const used = used_[active_].data();
  PageState& st = state_[active_];
  const uint8_t* const overlay = overlay_.pixels;
  auto restore = [&](int block) {
    std::memcpy(pixels + block * BLOCK_BYTES, overlay + block * BLOCK_BYTES, BLOCK_BYTES);
  };
  if (st.overlaid == Overlaid::SETTLED) {
    // The page is the overlay but in the blocks the trace went into: those
    // go back (to the background where the overlay has nothing), and their
    // marks become the overlay's.
    Trace& t = st.trace;
    for (int k = 0; k < t.over; ++k) restore(t.over_blocks[k]);
    for (int k = 0; k < t.under; ++k) {
      const int block = t.under_blocks[k];
      std::memcpy(pixels + block * BLOCK_BYTES, BACKGROUND, BLOCK_BYTES);
      used[block] = 0;
    }
    t.forget();
  } else {
    if (st.overlaid == Overlaid::PENDING) {  // never looked at: the calls that came count
      st.fixed.assign(overlay_.calls.begin(),
                      overlay_.calls.begin() + static_cast<std::ptrdiff_t>(st.matched));
      st.fixed_lost = false;
    }
    const bool fixed_ok = !st.fixed.empty() && !st.fixed_lost &&
                          std::all_of(st.fixed.begin(), st.fixed.end(),
                                      [](const FixedDraw& d) { return d.color != BLACK; });
    if (!fixed_ok) {
      for_marked(used, [&](int block) {
        std::memcpy(pixels + block * BLOCK_BYTES, BACKGROUND, BLOCK_BYTES);
      });
      std::memset(used, 0, BLOCKS);
      st.plain();
      if (observer_ != nullptr) observer_->cleared(active_);
      cp_x_ = cp_y_ = 0;
      return;
    }
    if (st.fixed != overlay_.calls) {
      // A new overlay: the other page stops relying on the old one.
      const uint16_t other = active_ ^ 1;
      settle(other);
      if (state_[other].overlaid == Overlaid::SETTLED) {
        state_[other].plain();
        state_[other].fixed = overlay_.calls;
      }
      uint8_t* const o = overlay_.pixels;
      for_marked(overlay_.used.data(),
                 [&](int block) { std::memcpy(o + block * BLOCK_BYTES, BACKGROUND, BLOCK_BYTES); });
      overlay_.used.fill(0);
      for (const FixedDraw& d : st.fixed) fixed_on(o, overlay_.used.data(), d);
      overlay_.calls = st.fixed;
    }
    for_marked(used, restore);
    for_marked(overlay_.used.data(), restore);
    std::memcpy(used, overlay_.used.data(), BLOCKS);
  }
  // Pending: the page's marks are the overlay's, and the trace's say where
  // drawing goes from now on; settle() adds them.
  st.plain();
  st.overlaid = Overlaid::PENDING;
  if (observer_ != nullptr) observer_->cleared(active_);
  cp_x_ = cp_y_ = 0;
}

void Graph::settle(uint16_t n) const {
  PageState& st = state_[n];
  if (st.overlaid != Overlaid::PENDING) return;
  if (st.matched != overlay_.calls.size()) {
    redraw(n);
    return;
  }
  // Every overlay call came after the other drawing, which is the lines of
  // the log: they are drawn now, with marks of their own; where they went,
  // the overlay's pixels go back over them, and the page's marks gain theirs.
  uint8_t* const pixels = pages_[n];
  uint8_t* const used = used_[n].data();
  const uint8_t* const overlay = overlay_.pixels;
  const uint8_t* const over = overlay_.used.data();
  Trace& t = st.trace;
  int x_lo = PAGE_WIDTH - 1, x_hi = 0, y_lo = PAGE_HEIGHT - 1, y_hi = 0;
  uint8_t* const marks = t.marks.data();
  for (const Segment& s : st.log) {
    const uint8_t color = s.color;
    draw_line(s.x0, s.y0, s.x1, s.y1, PAGE_WIDTH, PAGE_HEIGHT,
              [=](int x, int y) { put(pixels, marks, pixel_at(x, y), color); });
    x_lo = std::min({x_lo, int{s.x0}, int{s.x1}});
    x_hi = std::max({x_hi, int{s.x0}, int{s.x1}});
    y_lo = std::min({y_lo, int{s.y0}, int{s.y1}});
    y_hi = std::max({y_hi, int{s.y0}, int{s.y1}});
  }
  // Every pixel they lit lies in their rectangle, on the page: in each
  // strip it crosses, the marks of its rows are listed eight at a time
  // (a strip's blocks are a whole number of eights), without a branch on
  // what they hold.
  static_assert(BLOCKS_PER_STRIP % 8 == 0);
  x_lo = std::max(x_lo, 0), x_hi = std::min(x_hi, PAGE_WIDTH - 1);
  y_lo = std::max(y_lo, 0), y_hi = std::min(y_hi, PAGE_HEIGHT - 1);
  uint16_t* over_end = t.over_blocks.data();
  uint16_t* under_end = t.under_blocks.data();
  const int first_row = (y_lo / BLOCK_ROWS) & ~7, last_row = y_hi / BLOCK_ROWS;
  for (int strip = x_lo >> STRIP_SHIFT; strip <= x_hi >> STRIP_SHIFT; ++strip) {
    for (int row = first_row; row <= last_row; row += 8) {
      const int i = strip * BLOCKS_PER_STRIP + row;
      const unsigned drawn = bits_of_bytes8(marks + i), o = bits_of_bytes8(over + i);
      or_bytes(used + i, marks + i, 8);
      over_end = append_bit_places(over_end, static_cast<uint16_t>(i), drawn & o);
      under_end = append_bit_places(under_end, static_cast<uint16_t>(i), drawn & ~o & 0xFF);
    }
  }
  t.over = static_cast<int>(over_end - t.over_blocks.data());
  t.under = static_cast<int>(under_end - t.under_blocks.data());
  for (int k = 0; k < t.over; ++k) {
    overlay_bytes64(pixels + t.over_blocks[k] * BLOCK_BYTES,
                    overlay + t.over_blocks[k] * BLOCK_BYTES);
  }
  st.overlaid = Overlaid::SETTLED;
  st.log.clear();
}

void Graph::redraw(uint16_t n) const {
  PageState& st = state_[n];
  uint8_t* const pixels = pages_[n];
  uint8_t* const used = used_[n].data();
  // Pending: the page and its marks are the overlay's.
  for_marked(
      used, [&](int block) { std::memcpy(pixels + block * BLOCK_BYTES, BACKGROUND, BLOCK_BYTES); });
  std::memset(used, 0, BLOCKS);
  for (const Segment& s : st.log) draw_on(pixels, used, s.color, s.x0, s.y0, s.x1, s.y1);
  std::vector<FixedDraw> fixed(overlay_.calls.begin(),
                               overlay_.calls.begin() + static_cast<std::ptrdiff_t>(st.matched));
  for (const FixedDraw& d : fixed) fixed_on(pixels, used, d);
  st.plain();
  st.fixed = std::move(fixed);
}

void Graph::CLOSEGRAPH() {
  if (!initialized_) return;
  initialized_ = false;
  if (monitor_ != nullptr) monitor_->leave();
}

void Graph::draw(int x0, int y0, int x1, int y1) {
  if (!initialized_) return;
  PageState& st = state_[active_];
  // Pending here, the line came after overlay calls (they are not the
  // overlay this time) or past what the log keeps: the page is drawn again.
  if (st.overlaid == Overlaid::PENDING) redraw(active_);
  st.plain();  // fixed calls before a line are not the last thing drawn
  draw_on(pages_[active_], used_[active_].data(), color_, x0, y0, x1, y1);
}

void Graph::draw_on(uint8_t* const pixels, uint8_t* const used, const uint8_t color, int x0, int y0,
                    int x1, int y1) {
  if (y0 == y1 && y0 >= 0 && y0 < PAGE_HEIGHT) {  // a row: a run in each strip it crosses
    const int lo = std::max(std::min(x0, x1), 0), hi = std::min(std::max(x0, x1), PAGE_WIDTH - 1);
    uint8_t ink[STRIP_WIDTH];
    std::memset(ink, color, sizeof ink);
    for (int c = lo >> STRIP_SHIFT; lo <= hi && c <= hi >> STRIP_SHIFT; ++c) {
      const int a = std::max(lo, c * STRIP_WIDTH),
                b = std::min(hi, c * STRIP_WIDTH + STRIP_WIDTH - 1);
      const int at = pixel_offset(a, y0);
      if (b - a + 1 == STRIP_WIDTH) {
        std::memcpy(pixels + at, ink, STRIP_WIDTH);  // one store, where memset is a call
      } else {
        std::memset(pixels + at, color, static_cast<size_t>(b - a + 1));
      }
      mark(used, static_cast<size_t>(at));
    }
    return;
  }
  if (x0 == x1 && x0 >= 0 && x0 < PAGE_WIDTH) {  // a column: one strip, a chunk apart
    const int lo = std::max(std::min(y0, y1), 0), hi = std::min(std::max(y0, y1), PAGE_HEIGHT - 1);
    if (lo > hi) return;
    const int first = pixel_offset(x0, lo), last = pixel_offset(x0, hi);
#pragma GCC unroll 4
    for (int at = first; at <= last; at += STRIP_WIDTH) pixels[at] = color;
    mark_range(used, first, last);
    return;
  }
  draw_line(x0, y0, x1, y1, PAGE_WIDTH, PAGE_HEIGHT,
            [=](int x, int y) { put(pixels, used, pixel_at(x, y), color); });
}

void Graph::lines_to(const int16_t* const xs, const int16_t* const ys, const size_t count) {
  PageState& st = state_[active_];
  if (!initialized_ || st.overlaid != Overlaid::PENDING || st.matched != 0 ||
      count > MAX_LOG - st.log.size()) {
    for (size_t k = 0; k < count; ++k) LINETO(xs[k], ys[k]);
    return;
  }
  const size_t at = st.log.size();
  st.log.resize(at + count);  // left as they are, to be written now
  Segment* const log = st.log.data() + at;
  int16_t x = cp_x_, y = cp_y_;
  const uint8_t color = color_;
  for (size_t k = 0; k < count; ++k) {
    log[k] = {x, y, xs[k], ys[k], color};
    x = xs[k];
    y = ys[k];
  }
  if (observer_ != nullptr) {
    for (size_t k = 0; k < count; ++k) {
      observer_->drew(active_, log[k].x0, log[k].y0, log[k].x1, log[k].y1);
    }
  }
  cp_x_ = x;
  cp_y_ = y;
}

void Graph::MOVETO(int16_t x, int16_t y) {
  if (initialized_ && observer_ != nullptr) observer_->moved(active_, x, y);
  cp_x_ = x;
  cp_y_ = y;
}

void Graph::LINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  fixed_draw(FixedDraw::Kind::LINE, x1, y1, x2, y2, {});
}

void Graph::RECTANGLE(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  fixed_draw(FixedDraw::Kind::RECTANGLE, x1, y1, x2, y2, {});
}

void Graph::OUTTEXTXY(int16_t x, int16_t y, std::string_view text) {
  fixed_draw(FixedDraw::Kind::TEXT, x, y, 0, 0, text);
}

void Graph::fixed_draw(FixedDraw::Kind kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                       std::string_view text) {
  if (!initialized_) return;
  PageState& st = state_[active_];
  if (st.overlaid == Overlaid::PENDING) {
    if (st.matched < overlay_.calls.size() &&
        overlay_.calls[st.matched].same(kind, color_, x1, y1, x2, y2, text)) {
      ++st.matched;  // already drawn
      return;
    }
    redraw(active_);
  } else if (st.overlaid == Overlaid::SETTLED) {
    st.plain();
    st.fixed = overlay_.calls;
  }
  FixedDraw d{kind, color_, x1, y1, x2, y2, std::string(text)};
  fixed_on(pages_[active_], used_[active_].data(), d);
  if (st.fixed.size() < MAX_FIXED) {
    st.fixed.push_back(std::move(d));
  } else {
    st.fixed_lost = true;
  }
}

void Graph::fixed_on(uint8_t* pixels, uint8_t* used, const FixedDraw& d) {
  switch (d.kind) {
    case FixedDraw::Kind::LINE:
      draw_on(pixels, used, d.color, d.x1, d.y1, d.x2, d.y2);
      break;
    case FixedDraw::Kind::RECTANGLE:  // top, right, bottom, left
      draw_on(pixels, used, d.color, d.x1, d.y1, d.x2, d.y1);
      draw_on(pixels, used, d.color, d.x2, d.y1, d.x2, d.y2);
      draw_on(pixels, used, d.color, d.x2, d.y2, d.x1, d.y2);
      draw_on(pixels, used, d.color, d.x1, d.y2, d.x1, d.y1);
      break;
    case FixedDraw::Kind::TEXT:
      text_on(pixels, used, d.color, d.x1, d.y1, d.text);
      break;
  }
}

void Graph::text_on(uint8_t* const pixels, uint8_t* const used, const uint8_t color, const int x,
                    const int y, std::string_view text) {
  // Each glyph row lights up to 8 pixels. A glyph wholly on the screen is
  // blended in a row at a time as an 8-byte word (two, where it crosses into
  // the next strip), keeping the pixels between the glyph's.
  static constexpr auto SPREAD = [] {
    std::array<uint64_t, 256> t{};
    for (unsigned bits = 0; bits < 256; ++bits) {
      for (int col = 0; col < 8; ++col) {
        if (bits & (0x80u >> col)) t[bits] |= uint64_t{0xFF} << (8 * col);  // byte k: pixel k
      }
    }
    return t;
  }();
  const uint64_t ink = uint64_t{0x0101010101010101} * color;
  // mask's byte k is the k-th byte from p (little_endian: on either order).
  auto blend = [ink](uint8_t* p, uint64_t little_mask) {
    const uint64_t mask = little_endian(little_mask);
    uint64_t word;
    std::memcpy(&word, p, 8);
    word = (word & ~mask) | (ink & mask);
    std::memcpy(p, &word, 8);
  };
  int left = x;
  for (const char c : text) {
    const Glyph& glyph = glyph_of(static_cast<uint8_t>(c));
    if (left >= 0 && left + 8 <= PAGE_WIDTH && y >= 0 && y + 8 <= PAGE_HEIGHT) {
      const int at = left & (STRIP_WIDTH - 1);
      uint8_t* const chunk = pixels + pixel_offset(left - at, y);
      if (at <= STRIP_WIDTH - 8) {
#pragma GCC unroll 8
        for (int row = 0; row < 8; ++row) blend(chunk + row * STRIP_WIDTH + at, SPREAD[glyph[row]]);
      } else {  // bytes 8 to 15 of this strip's chunk, then 0 to 7 of the next strip's
#pragma GCC unroll 8
        for (int row = 0; row < 8; ++row) {
          uint8_t* const p = chunk + row * STRIP_WIDTH;
          blend(p + 8, SPREAD[glyph[row]] << (8 * (at - 8)));
          blend(p + STRIP_BYTES, SPREAD[glyph[row]] >> (8 * (STRIP_WIDTH - at)));
        }
      }
      // The cell's eight rows lie in the blocks of its first, fifth and last
      // row, in the strip of its left column and of its right one.
      const int top_left = pixel_offset(left, y), top_right = pixel_offset(left + 7, y);
      mark(used, top_left);
      mark(used, top_left + 4 * STRIP_WIDTH);
      mark(used, top_left + 7 * STRIP_WIDTH);
      mark(used, top_right);
      mark(used, top_right + 4 * STRIP_WIDTH);
      mark(used, top_right + 7 * STRIP_WIDTH);
    } else {
      for (int row = 0; row < 8; ++row) {
        const int py = y + row;
        if (py < 0 || py >= PAGE_HEIGHT) continue;
        for (unsigned bits = glyph[row]; bits != 0; bits &= bits - 1) {
          const int px = left + 7 - std::countr_zero(bits);  // bit 7 is the leftmost pixel
          if (px < 0 || px >= PAGE_WIDTH) continue;
          put(pixels, used, pixel_offset(px, py), color);
        }
      }
    }
    left += 8;
  }
}

}  // namespace pc
