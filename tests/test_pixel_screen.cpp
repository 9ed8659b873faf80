// The picture as an image (sixel, kitty graphics): its size and place at 4:3
// above the bottom row, the page's pixels under each device pixel, pictures
// sent as their changes only (and the screen they leave the same as the
// whole picture's), the image replaced in place, taken off at the end, and
// the notice on a terminal too small. The sixel is read back by a small
// decoder of its own here; ImageMagick reads it in the tmux test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "displays/terminal/pixel_screen.h"
#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/pc_keys.h"
#include "scope/main_program.h"
#include "term_screen.h"

namespace {

using displays::PixelScreen;
using displays::Symbols;
using displays::TermCaps;

TermCaps xterm_caps() {
  TermCaps caps;
  std::string note, why;
  EXPECT_TRUE(displays::read_term_caps("xterm-256color", caps, note, why)) << why;
  return caps;
}

// A terminal's pixels, as palette indices (-1: never drawn), after sixel
// images placed at the cursor cell (cells of cw x ch pixels).
struct SixelCanvas {
  int cw, ch, width, height;
  std::vector<int> pixels;
  int images = 0;
  int last_width = 0, last_height = 0, last_row = 0, last_col = 0;
  // Pixels drawn in a colour register that their image did not define (a
  // terminal would draw them in whatever the register last held).
  int undefined = 0;

  SixelCanvas(int cols, int rows, int cell_w, int cell_h)
      : cw(cell_w),
        ch(cell_h),
        width(cols * cell_w),
        height(rows * cell_h),
        pixels(static_cast<size_t>(width) * height, -1) {}

  int at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  void feed(const std::string& b) {
    int row = 0, col = 0;
    for (size_t i = 0; i < b.size(); ++i) {
      if (b.compare(i, 2, "\x1b[") == 0) {
        size_t end = i + 2;
        while (end < b.size() && (b[end] < 0x40 || b[end] > 0x7E)) ++end;
        if (end < b.size() && b[end] == 'H') {
          std::sscanf(b.c_str() + i + 2, "%d;%d", &row, &col);
          --row, --col;
        }
        i = end;
      } else if (b.compare(i, 2, "\x1bP") == 0) {
        const size_t q = b.find('q', i), end = b.find("\x1b\\", i);
        ASSERT_NE(end, std::string::npos);
        image(b.substr(q + 1, end - q - 1), col * cw, row * ch);
        last_row = row, last_col = col;
        i = end + 1;
      }
    }
  }

  void image(const std::string& s, int x0, int y0) {
    ++images;
    int x = 0, y = 0, colour = 0;
    std::set<int> defined;
    size_t i = 0;
    const auto number = [&] {
      int n = 0;
      while (i < s.size() && s[i] >= '0' && s[i] <= '9') n = n * 10 + (s[i++] - '0');
      return n;
    };
    while (i < s.size()) {
      const char c = s[i++];
      if (c == '"') {
        number(), ++i, number(), ++i;
        last_width = number();
        ++i;
        last_height = number();
      } else if (c == '#') {
        colour = number();
        if (i < s.size() && s[i] == ';') defined.insert(colour);
        while (i < s.size() && s[i] == ';') ++i, number();  // a definition
      } else if (c == '$') {
        x = 0;
      } else if (c == '-') {
        x = 0, y += 6;
      } else if (c == '!' || (c >= 63 && c <= 126)) {
        int n = 1;
        char six = c;
        if (c == '!') n = number(), six = s[i++];
        for (int k = 0; k < n; ++k, ++x) {
          for (int bit = 0; bit < 6; ++bit) {
            if (((six - 63) >> bit) & 1) {
              const int px = x0 + x, py = y0 + y + bit;
              ASSERT_LT(px, width);
              ASSERT_LT(py, height);
              pixels[static_cast<size_t>(py) * width + px] = colour;
              undefined += defined.count(colour) == 0;
            }
          }
        }
      }
    }
  }
};

// The page's pixel under device pixel (dx, dy) of a w x h image, by the
// plain rule of a nearest neighbour (a device pixel that covers several
// takes the brightest, which this page's pixels are alike in).
uint8_t page_under(const pc::PageView& page, int dx, int dy, int w, int h) {
  return page.at(dx * pc::PAGE_WIDTH / w, dy * pc::PAGE_HEIGHT / h);
}

// The default run's first frames, with keys: a list of pages.
std::vector<std::vector<uint8_t>> scope_frames(int frames) {
  pc::Graph G;
  pc::Keyboard K;
  scope::ScopeState S;
  scope::STARTUP(S, G);
  std::vector<std::vector<uint8_t>> out;
  for (int frame = 0; frame < frames; ++frame) {
    if (frame == 3) K.type({'+', 0x0D});
    if (frame == 5) K.type(pc::keys::RIGHT);
    scope::FRAME(S, G, K);
    const pc::PageView page = G.visual();
    out.emplace_back(page.pixels, page.pixels + pc::PAGE_BYTES);
  }
  return out;
}

TEST(PixelScreen, TheLargestFourByThreeImageAboveTheBottomRow) {
  const struct {
    int cols, rows, width, height;  // the text area in pixels, 0 where unknown
    int cw, ch;                     // its cells
  } cases[] = {
      {80, 24, 800, 480, 10, 20},  {100, 30, 900, 600, 9, 20}, {40, 12, 0, 0, 10, 20},
      {200, 30, 1600, 480, 8, 16}, {41, 60, 287, 900, 7, 15},
  };
  for (const auto& c : cases) {
    PixelScreen s(xterm_caps(), Symbols::SIXEL);
    s.resize(c.cols, c.rows, c.width, c.height);
    std::string out;
    const auto pages = scope_frames(1);
    s.encode({pages[0].data(), &pc::DEFAULT_PALETTE}, out);
    SixelCanvas canvas(c.cols, c.rows, c.cw, c.ch);
    canvas.feed(out);
    const int w = canvas.last_width, h = canvas.last_height;
    const std::string at = std::to_string(c.cols) + "x" + std::to_string(c.rows);
    EXPECT_EQ(w * 3, h * 4) << at;
    EXPECT_LE(canvas.last_col * c.cw + w, c.cols * c.cw) << at;
    EXPECT_LE(canvas.last_row * c.ch + h, (c.rows - 1) * c.ch) << at << ": the bottom row free";
    EXPECT_TRUE(w + 4 > c.cols * c.cw || h + 3 > (c.rows - 1) * c.ch) << at << ": the largest";
    // Every device pixel is the page's under it, black ones included.
    const pc::PageView page{pages[0].data(), &pc::DEFAULT_PALETTE};
    int wrong = 0;
    for (int dy = 0; dy < h; ++dy) {
      for (int dx = 0; dx < w; ++dx) {
        const int got = canvas.at(canvas.last_col * c.cw + dx, canvas.last_row * c.ch + dy);
        wrong += got != page_under(page, dx, dy, w, h);
      }
    }
    if (w >= pc::PAGE_WIDTH) {
      EXPECT_EQ(wrong, 0) << at;
    }
    // The text below: the line that says how to end.
    EXPECT_EQ(test::screen_text(out, c.cols, c.rows).back().find("Esc ends") != std::string::npos,
              c.cols >= 28)
        << at;
  }
}

// Whatever size the terminal says it has, the image stays within bounds: at
// least a pixel a cell, at most 2560 x 1920; cells of 10 x 20 where the size
// is not known.
TEST(PixelScreen, ATerminalsSizeInPixelsIsBounded) {
  const auto pages = scope_frames(1);
  const pc::PageView page{pages[0].data(), &pc::DEFAULT_PALETTE};
  const struct {
    int width, height, image_width;
  } cases[] = {{65535, 65535, 2560}, {1, 1, 28}, {80, 24, 28}, {-5, 100, 612}, {0, 0, 612}};
  for (const auto& c : cases) {
    PixelScreen s(xterm_caps(), Symbols::SIXEL);
    s.resize(80, 24, c.width, c.height);
    std::string out;
    s.encode(page, out);
    const size_t raster = out.find("\"1;1;");
    EXPECT_EQ(raster == std::string::npos ? 0 : std::stoi(out.substr(raster + 5)), c.image_width)
        << c.width << "x" << c.height;
  }
}

// On a small terminal every lit page pixel still lights the device pixel over it.
TEST(PixelScreen, OnePixelLinesNeverVanish) {
  std::vector<uint8_t> pixels(pc::PAGE_BYTES, 0);
  const pc::PageView page{pixels.data(), &pc::DEFAULT_PALETTE};
  for (int x = 0; x < pc::PAGE_WIDTH; ++x) pixels[pc::pixel_offset(x, 101)] = pc::WHITE;
  for (int y = 0; y < pc::PAGE_HEIGHT; ++y) pixels[pc::pixel_offset(333, y)] = pc::LIGHTGREEN;
  PixelScreen s(xterm_caps(), Symbols::SIXEL);
  s.resize(40, 12, 280, 180);  // 7 x 15 cells: a 220 x 165 image
  std::string out;
  s.encode(page, out);
  SixelCanvas canvas(40, 12, 7, 15);
  canvas.feed(out);
  const int w = canvas.last_width, h = canvas.last_height, x0 = canvas.last_col * 7,
            y0 = canvas.last_row * 15;
  ASSERT_EQ(w, 220);
  // The device pixel over a page pixel: the last whose first page pixel is not past it.
  int row = 0, col = 0;
  while ((row + 1) * pc::PAGE_HEIGHT / h <= 101) ++row;
  while ((col + 1) * pc::PAGE_WIDTH / w <= 333) ++col;
  for (int dx = 0; dx < w; ++dx) {
    EXPECT_NE(canvas.at(x0 + dx, y0 + row), 0) << dx;
  }
  for (int dy = 0; dy < h; ++dy) EXPECT_NE(canvas.at(x0 + col, y0 + dy), 0) << dy;
}

// Page after page, the changes leave the terminal's pixels as the whole
// picture of the last page would, and send only the bands that changed.
TEST(PixelScreen, SixelChangesLeaveTheWholePicture) {
  const int cols = 100, rows = 30, cw = 9, ch = 20;
  PixelScreen changes(xterm_caps(), Symbols::SIXEL);
  changes.resize(cols, rows, cols * cw, rows * ch);
  SixelCanvas terminal(cols, rows, cw, ch);
  const auto pages = scope_frames(12);
  size_t first_bytes = 0;
  for (size_t f = 0; f < pages.size(); ++f) {
    const pc::PageView page{pages[f].data(), &pc::DEFAULT_PALETTE};
    std::string out;
    changes.encode(page, out);
    if (f == 0) first_bytes = out.size();
    terminal.feed(out);
    EXPECT_EQ(terminal.undefined, 0) << "frame " << f << ": colours used but not defined";
    PixelScreen whole(xterm_caps(), Symbols::SIXEL);
    whole.resize(cols, rows, cols * cw, rows * ch);
    std::string all;
    whole.encode(page, all);
    SixelCanvas expected(cols, rows, cw, ch);
    expected.feed(all);
    EXPECT_EQ(terminal.pixels, expected.pixels) << "frame " << f;
    std::string again;
    changes.encode(page, again);
    EXPECT_EQ(again, "") << "frame " << f << ": the same page again sends nothing";
  }
  // One pixel changed: one image from its cell row, no longer than the bands down to it.
  std::vector<uint8_t> last = pages.back();
  last[pc::pixel_offset(320, 200)] ^= pc::WHITE;
  std::string out;
  changes.encode({last.data(), &pc::DEFAULT_PALETTE}, out);
  terminal.feed(out);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'P'), 1);
  EXPECT_LT(out.size(), first_bytes / 10) << out.size() << " of " << first_bytes;
  const int w = terminal.last_width;
  const int bands_drawn =
      static_cast<int>(std::count(out.begin(), out.end(), '-')) + 1;  // every band, drawn or not
  EXPECT_LE(bands_drawn, (200 * w / 640 + 6) / 6 + ch / 6 + 2);
  // The palette changed: the whole picture, in the new colours.
  pc::Palette other = pc::DEFAULT_PALETTE;
  other[pc::LIGHTGREEN] = 0xFF0000;
  out.clear();
  changes.encode({last.data(), &other}, out);
  EXPECT_NE(out.find("#10;2;100;0;0"), std::string::npos);
}

// Each image defines every colour it draws, down to the bottom of its last
// band: a change just above a white line in the same band of six rows
// draws the white again, in an image of its own.
TEST(PixelScreen, EveryImageDefinesTheColoursItDraws) {
  std::vector<uint8_t> pixels(pc::PAGE_BYTES, 0);
  for (int x = 0; x < pc::PAGE_WIDTH; ++x) pixels[pc::pixel_offset(x, 200)] = pc::WHITE;
  PixelScreen s(xterm_caps(), Symbols::SIXEL);
  const int cols = 100, rows = 30, cw = 10, ch = 20;
  s.resize(cols, rows, cols * cw, rows * ch);  // 772 x 579: a device row a page row and more
  SixelCanvas terminal(cols, rows, cw, ch);
  std::string out;
  s.encode({pixels.data(), &pc::DEFAULT_PALETTE}, out);
  terminal.feed(out);
  for (int y = 188; y < 200; ++y) {  // each page row above the line, in turn
    pixels[pc::pixel_offset(400, y)] = pc::LIGHTGREEN;
    if (y > 188) pixels[pc::pixel_offset(400, y - 1)] = 0;
    out.clear();
    s.encode({pixels.data(), &pc::DEFAULT_PALETTE}, out);
    const int before = terminal.undefined;
    terminal.feed(out);
    EXPECT_EQ(terminal.undefined, before) << "a change at page row " << y;
  }
  EXPECT_EQ(terminal.images, 13);
}

// The image stands in the middle of the text area above the bottom row, to
// the cell: as much room on the left as on the right, above as below.
TEST(PixelScreen, TheImageIsCentredInItsArea) {
  const auto pages = scope_frames(1);
  const pc::PageView page{pages[0].data(), &pc::DEFAULT_PALETTE};
  const struct {
    int cols, rows, cw, ch;
  } cases[] = {{200, 30, 8, 16}, {80, 60, 10, 20}, {100, 30, 10, 20}, {41, 60, 7, 15}};
  const std::regex sixel("\x1b\\[(\\d+);(\\d+)H\x1bP[0-9;]*q\"1;1;(\\d+);(\\d+)");
  const std::regex kitty("\x1b\\[(\\d+);(\\d+)H\x1b_Ga=T,[^;]*s=(\\d+),v=(\\d+)");
  for (const Symbols kind : {Symbols::SIXEL, Symbols::KITTY}) {
    for (const auto& c : cases) {
      PixelScreen s(xterm_caps(), kind);
      s.resize(c.cols, c.rows, c.cols * c.cw, c.rows * c.ch);
      std::string out;
      s.encode(page, out);
      std::smatch m;
      const std::string at = std::string(kind == Symbols::SIXEL ? "sixel " : "kitty ") +
                             std::to_string(c.cols) + "x" + std::to_string(c.rows);
      ASSERT_TRUE(std::regex_search(out, m, kind == Symbols::SIXEL ? sixel : kitty)) << at;
      const int left = (std::stoi(m[2]) - 1) * c.cw, top = (std::stoi(m[1]) - 1) * c.ch;
      const int right = c.cols * c.cw - left - std::stoi(m[3]);
      const int bottom = (c.rows - 1) * c.ch - top - std::stoi(m[4]);
      EXPECT_TRUE(right >= left && right - left < 2 * c.cw) << at << ": " << left << " | " << right;
      EXPECT_TRUE(bottom >= top && bottom - top < 2 * c.ch) << at << ": " << top << " | " << bottom;
    }
  }
}

// The kitty escapes as the terminal puts them together: every chunk but
// the last says m=1, the last m=0, none longer than 4096, the keys in the
// first; whatever the data's length, at the chunk's size and around it.
TEST(PixelScreen, KittyChunksEndWithTheLastAtAnyLength) {
  for (const size_t n : {1u, 4095u, 4096u, 4097u, 8191u, 8192u, 8193u, 12289u}) {
    std::string data(n, 'A');
    for (size_t i = 0; i < n; ++i) data[i] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef"[i * 7 % 32];
    std::string out;
    displays::kitty_chunks("a=T,f=24,i=5", data, out);
    // The terminal's side: escapes read one by one.
    std::string got;
    int chunks = 0, images = 0;
    bool open = false;
    const std::regex chunk("\x1b_G([^;]*);([^\x1b]*)\x1b\\\\");
    size_t end = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), chunk);
         it != std::sregex_iterator(); ++it) {
      const std::string keys = (*it)[1], payload = (*it)[2];
      EXPECT_EQ(static_cast<size_t>(it->position()), end) << n << ": nothing between escapes";
      end = static_cast<size_t>(it->position() + it->length());
      EXPECT_EQ(keys.starts_with("a=T,f=24,i=5,"), chunks == 0) << n << " chunk " << chunks;
      EXPECT_LE(payload.size(), 4096u) << n;
      EXPECT_FALSE(images > 0) << n << ": a chunk after the last";
      ++chunks;
      got += payload;
      const bool more = keys.ends_with("m=1");
      EXPECT_TRUE(more || keys.ends_with("m=0")) << keys;
      open = more;
      if (!more) ++images;
    }
    EXPECT_EQ(end, out.size()) << n;
    EXPECT_FALSE(open) << n << ": the last chunk must say m=0";
    EXPECT_EQ(images, 1) << n;
    EXPECT_EQ(chunks, static_cast<int>((n + 4095) / 4096)) << n;
    EXPECT_TRUE(got == data) << n;
  }
}

// Kitty: the whole image, compressed, under one number with one placement;
// the same page again sends nothing; the image is deleted at the end.
TEST(PixelScreen, KittyReplacesTheImageInPlace) {
  PixelScreen s(xterm_caps(), Symbols::KITTY);
  s.resize(100, 30, 1000, 600);
  const auto pages = scope_frames(2);
  const pc::PageView page{pages[0].data(), &pc::DEFAULT_PALETTE};
  std::string out;
  s.encode(page, out);
  const std::regex head("\x1b_Ga=T,f=24,o=z,s=(\\d+),v=(\\d+),i=(\\d+),p=1,q=2,C=1,m=([01]);");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, head));
  const int w = std::stoi(m[1]), h = std::stoi(m[2]);
  EXPECT_EQ(w, 772) << "4:3 in 1000 x 580 (29 rows of 20 pixels)";
  EXPECT_EQ(h, 579);
  std::string data;
  const std::regex chunk("\x1b_G(?:[^;]*,)?m=([01]);([A-Za-z0-9+/=]*)\x1b\\\\");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), chunk); it != std::sregex_iterator();
       ++it) {
    data += (*it)[2];
    EXPECT_LE((*it)[2].length(), 4096u);
  }
  // base64, then zlib.
  std::string packed;
  int bits = 0, value = 0;
  for (const char c : data) {
    if (c == '=') break;
    value = value << 6 |
            static_cast<int>(
                std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
                    .find(c));
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      packed += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  uLongf size = rgb.size();
  ASSERT_EQ(
      uncompress(rgb.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
      Z_OK);
  ASSERT_EQ(size, rgb.size());
  int wrong = 0;
  for (int dy = 0; dy < h; ++dy) {
    for (int dx = 0; dx < w; ++dx) {
      const uint32_t want = pc::DEFAULT_PALETTE[page_under(page, dx, dy, w, h)];
      const uint8_t* p = &rgb[3 * (static_cast<size_t>(dy) * w + dx)];
      wrong += (static_cast<uint32_t>(p[0]) << 16 | p[1] << 8 | p[2]) != want;
    }
  }
  EXPECT_EQ(wrong, 0);
  std::string again;
  s.encode(page, again);
  EXPECT_EQ(again, "");
  again.clear();
  s.encode({pages[1].data(), &pc::DEFAULT_PALETTE}, again);
  EXPECT_NE(again.find("i=" + std::string(m[3])), std::string::npos) << "the same number";
  EXPECT_EQ(again.find("\x1b[2J"), std::string::npos) << "no clearing: replaced in place";
  EXPECT_NE(s.remove().find("\x1b_Ga=d,d=I,i=" + std::string(m[3])), std::string::npos);
}

TEST(PixelScreen, ATerminalTooSmallShowsTheNoticeAndNoImage) {
  const auto pages = scope_frames(1);
  const pc::PageView page{pages[0].data(), &pc::DEFAULT_PALETTE};
  for (const Symbols kind : {Symbols::SIXEL, Symbols::KITTY}) {
    PixelScreen s(xterm_caps(), kind);
    s.resize(30, 10, 300, 200);
    std::string out;
    s.encode(page, out);
    EXPECT_EQ(out.find("\x1bP"), std::string::npos);
    EXPECT_EQ(out.find("a=T"), std::string::npos);
    EXPECT_NE(out.find("needs 40 x 12"), std::string::npos);
    if (kind == Symbols::KITTY) {
      EXPECT_NE(out.find("a=d"), std::string::npos) << "the image off";
    }
    out.clear();
    s.encode(page, out);
    EXPECT_EQ(out, "") << "the notice is written once";
    s.resize(80, 24, 800, 480);
    s.encode(page, out);
    EXPECT_NE(out.find(kind == Symbols::SIXEL ? "\x1bP" : "a=T"), std::string::npos);
  }
}

}  // namespace
