// The graphics layer: the VGA 640 x 350 16-colour mode with two pages, and the
// drawing operations the program calls, under their own names. Pages are one
// byte per pixel (a colour index, laid out as page.h says). What shows the
// visual page is a Monitor, which the layer above (the run) implements; with
// none, the layer is an in-memory device.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
  virtual void note_visual_page(const PageView& page) = 0;
  // Leaves graphics mode; the display is given back.
  virtual void leave() = 0;
};

// What watches the current position (the run's beam, which the sound
// follows): told of each move and line on the page drawn on, of each clear
// of a page, and of the page shown. LINE, RECTANGLE and OUTTEXTXY leave the
// current position where it was, and are not told.
class PathObserver {
 public:
  virtual ~PathObserver() = default;
  // The page was cleared (or graphics entered): its path starts again.
  virtual void cleared(uint16_t page) = 0;
  // MOVETO (x, y) on the page.
  virtual void moved(uint16_t page, int16_t x, int16_t y) = 0;
  // LINETO: a line from (x0, y0), the current position, to (x1, y1).
  virtual void drew(uint16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1) = 0;
  // SETVISUALPAGE: the page is shown, as it is now.
  virtual void shown(uint16_t page) = 0;
};

// The pixels of the pages and the overlay, zeroed (black) by calloc: memory
// fresh from the system is not written, nor even mapped, until drawn on, so
// a run that draws little touches little of it (the start-up of a short run
// cost as much as clearing it twice did).
class PageMemory {
 public:
  static constexpr int COUNT = 3;  // the two pages and the overlay
  PageMemory();
  ~PageMemory();
  PageMemory(const PageMemory&) = delete;
  PageMemory& operator=(const PageMemory&) = delete;
  uint8_t* operator[](int n) const { return base_ + static_cast<size_t>(n) * PAGE_BYTES; }
  // Whether nothing has been drawn since it was made (it is all black).
  bool fresh = true;

 private:
  void* raw_;
  uint8_t* base_;  // raw_, aligned to a block
};

class Graph {
 public:
  explicit Graph(Monitor* monitor = nullptr, PathObserver* observer = nullptr)
      : monitor_(monitor), observer_(observer) {}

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
  void LINETO(int16_t x, int16_t y) {
    // The frequent case, inline: a line after a clear and before the
    // overlay's calls, which the page's log keeps until it settles.
    PageState& st = state_[active_];
    if (initialized_ && st.overlaid == Overlaid::PENDING && st.matched == 0 &&
        st.log.size() < MAX_LOG) {
      st.log.push_back({cp_x_, cp_y_, x, y, color_});
    } else {
      draw(cp_x_, cp_y_, x, y);
    }
    if (initialized_ && observer_ != nullptr) observer_->drew(active_, cp_x_, cp_y_, x, y);
    cp_x_ = x;
    cp_y_ = y;
  }
  // LINETO to each of the count points (xs[k], ys[k]) in turn: the trace's
  // lines in one pass where the page's log takes them all, rather than a
  // call's tests and the log's growth line by line.
  void lines_to(const int16_t* xs, const int16_t* ys, size_t count);
  // Draws between the two points; the current position stays.
  void LINE(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  // The outline as four lines: top x1 to x2, right y1 to y2, bottom x2 to x1, left y2 to y1.
  void RECTANGLE(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  // The text in the 8 x 8 font, the first cell's top left corner at (x, y);
  // only the glyphs' lit pixels are drawn.
  void OUTTEXTXY(int16_t x, int16_t y, std::string_view text);

  PageView page(uint16_t n) const {
    settle(n);
    return {pages_[n], &DEFAULT_PALETTE, &used_[n]};
  }
  PageView visual() const { return page(visual_); }

 private:
  // Whether two texts are the same: eight bytes at a time, as a caption's
  // are compared every frame (the C library's compare in WebAssembly goes
  // a byte at a time).
  static bool same_text(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    size_t i = 0;
    for (; i + 8 <= a.size(); i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y) return false;
    }
    for (; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  // A drawing call whose pixels do not depend on what the page holds: LINE,
  // RECTANGLE or OUTTEXTXY in a colour other than the background.
  struct FixedDraw {
    enum class Kind : uint8_t { LINE, RECTANGLE, TEXT } kind;
    uint8_t color;
    int16_t x1, y1, x2, y2;  // TEXT: (x1, y1) only
    std::string text;
    bool same(Kind k, uint8_t c, int16_t a, int16_t b, int16_t p, int16_t q,
              std::string_view t) const {
      return kind == k && color == c && x1 == a && y1 == b && x2 == p && y2 == q &&
             same_text(text, t);
    }
    bool operator==(const FixedDraw&) const = default;
  };
  // One line from LINETO, as the pending page's log keeps it.
  struct Segment {
    Segment() {}  // not zeroed: a log grows by what is then written into it
    Segment(int16_t a, int16_t b, int16_t c, int16_t d, uint8_t e)
        : x0(a), y0(b), x1(c), y1(d), color(e) {}
    int16_t x0, y0, x1, y1;
    uint8_t color;
  };
  // How a page stands against the overlay (see overlay_).
  enum class Overlaid : uint8_t {
    NO,       // the page holds what was drawn on it, nothing more
    PENDING,  // it holds the overlay; the lines since the clear are in its log, not yet drawn
    SETTLED,  // it holds what was drawn, the overlay's calls last: a clear restores the trace's
              // blocks
  };
  // The blocks a settled page's trace (the lines of its log, drawn as it
  // settled) drew in, besides the overlay's: as marks set as a page's are,
  // and as two lists of each once, the ones the overlay has pixels in and the
  // rest. (Each list is written eight places at a time: 8 more places.)
  struct Trace {
    BlockMap marks{};
    std::array<uint16_t, BLOCKS + 8> over_blocks, under_blocks;
    int over = 0, under = 0;
    void forget() {  // none
      for (int k = 0; k < over; ++k) marks[over_blocks[k]] = 0;
      for (int k = 0; k < under; ++k) marks[under_blocks[k]] = 0;
      over = under = 0;
    }
  };
  struct PageState {
    Overlaid overlaid = Overlaid::NO;
    size_t matched = 0;            // PENDING: the overlay's calls made so far, in order
    std::vector<Segment> log;      // PENDING: the lines drawn since the clear
    Trace trace;                   // SETTLED; otherwise none
    std::vector<FixedDraw> fixed;  // NO: the fixed calls since the clear, after the last line
    bool fixed_lost = false;       // NO: more of them than MAX_FIXED
    void plain() {                 // NO, with nothing fixed drawn yet
      overlaid = Overlaid::NO;
      matched = 0;
      log.clear();
      trace.forget();
      fixed.clear();
      fixed_lost = false;
    }
  };
  static constexpr size_t MAX_LOG = 8192, MAX_FIXED = 64;

  // LINETO's line in every case but its inline one.
  void draw(int x0, int y0, int x1, int y1);
  // One line in `color`, or one text, onto a page's pixels and block marks.
  static void draw_on(uint8_t* pixels, uint8_t* used, uint8_t color, int x0, int y0, int x1,
                      int y1);
  static void text_on(uint8_t* pixels, uint8_t* used, uint8_t color, int x, int y,
                      std::string_view text);
  static void fixed_on(uint8_t* pixels, uint8_t* used, const FixedDraw& d);
  // A fixed call on the active page: deferred where it is the pending
  // overlay's next, drawn otherwise.
  void fixed_draw(FixedDraw::Kind kind, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                  std::string_view text);
  // Makes page n hold exactly what was drawn on it (the overlay's pixels
  // that no call drew taken away): cheaply where every overlay call came,
  // in order, after every other drawing; by drawing again otherwise.
  void settle(uint16_t n) const;
  void redraw(uint16_t n) const;
  void require_graphics() const;

  Monitor* monitor_;
  PathObserver* observer_;
  bool initialized_ = false;
  uint16_t active_ = 0;
  uint16_t visual_ = 0;
  uint8_t color_ = WHITE;
  int16_t cp_x_ = 0;
  int16_t cp_y_ = 0;
  // (Mutable: page() settles a page, which changes how it is held, not what it shows.)
  // The pages (0 and 1) and the overlay's pixels (PAGE_COUNT).
  PageMemory pages_;
  // Per page, the blocks that may hold something other than the background:
  // a clear rewrites only those, so it costs what the frame drew. (PENDING:
  // the overlay's; the trace's are the page state's until settle().)
  mutable std::array<BlockMap, PAGE_COUNT> used_{};
  // The overlay: the fixed calls a frame made after its other drawing (the
  // program's graticule and caption, the same every frame), drawn once on a
  // clear page. A clear of a page that had them puts the overlay's pixels
  // back where that frame's other drawing went (its Trace says where),
  // rather than clearing every block; the calls, when they come
  // again in order, are then already drawn, but for where the new drawing
  // covered their pixels, which settle() restores. Anything else (another
  // call, drawing after them, a page looked at before they all came) draws
  // the page again from a clear one: the picture is always what the calls draw.
  struct Overlay {
    std::vector<FixedDraw> calls;
    uint8_t* pixels;  // in the page memory
    BlockMap used{};
  };
  Overlay overlay_{{}, pages_[PAGE_COUNT], {}};
  mutable std::array<PageState, PAGE_COUNT> state_{};
};

}  // namespace pc
