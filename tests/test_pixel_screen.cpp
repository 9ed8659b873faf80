// The picture as an image (sixel, kitty graphics): its size and place at 4:3
// above the bottom row, the page's pixels under each device pixel, pictures
// sent as their changes only (and the screen they leave the same as the
// whole picture's), the image replaced in place, taken off at the end, and
// the notice on a terminal too small. The sixel is read back by a small
// decoder of its own here; ImageMagick reads it in the tmux test.
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <regex>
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
  // As mlterm does: an image is its bands of six rows down to the last with
  // data; its pixels that it does not set, and the rest of the cell row
  // below it, are painted with the background (-2).
  bool paints_below = false;
  int last_bands = 0;         // of the last image, down to the last with data
  std::vector<uint8_t> set_;  // the pixels the last image set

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
        if (paints_below) {
          const int x0 = col * cw, x1 = std::min(width, x0 + last_width);
          const int below = row * ch + 6 * last_bands;
          for (int y = row * ch; y < height && (y < below || y % ch != 0); ++y) {
            for (int x = x0; x < x1; ++x) {
              int& p = pixels[static_cast<size_t>(y) * width + x];
              if (y >= below || p == -1 || !set_[static_cast<size_t>(y) * width + x]) {
                p = -2;
              }
            }
          }
        }
      }
    }
  }

  void image(const std::string& s, int x0, int y0) {
    ++images;
    last_bands = 0;
    set_.assign(pixels.size(), 0);
    int x = 0, y = 0, colour = 0;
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
        while (i < s.size() && s[i] == ';') ++i, number();  // a definition
      } else if (c == '$') {
        x = 0;
      } else if (c == '-') {
        x = 0, y += 6;
      } else if (c == '!' || (c >= 63 && c <= 126)) {
        int n = 1;
        char six = c;
        if (c == '!') n = number(), six = s[i++];
        last_bands = y / 6 + 1;
        for (int k = 0; k < n; ++k, ++x) {
          for (int bit = 0; bit < 6; ++bit) {
            if (((six - 63) >> bit) & 1) {
              const int px = x0 + x, py = y0 + y + bit;
              ASSERT_LT(px, width);
              ASSERT_LT(py, height);
              pixels[static_cast<size_t>(py) * width + px] = colour;
              set_[static_cast<size_t>(py) * width + px] = 1;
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
  const int cols = 100, rows = 30, cw = 10, ch = 19;  // mlterm's cells of DejaVu Sans Mono
  PixelScreen changes(xterm_caps(), Symbols::SIXEL);
  changes.resize(cols, rows, cols * cw, rows * ch);
  SixelCanvas terminal(cols, rows, cw, ch), mlterm(cols, rows, cw, ch);
  mlterm.paints_below = true;
  const auto pages = scope_frames(12);
  size_t first_bytes = 0;
  int bottom = 0;  // of the picture, in pixels
  for (size_t f = 0; f < pages.size(); ++f) {
    const pc::PageView page{pages[f].data(), &pc::DEFAULT_PALETTE};
    std::string out;
    changes.encode(page, out);
    if (f == 0) first_bytes = out.size();
    terminal.feed(out);
    mlterm.feed(out);
    // Each image from the top of a cell row to the bottom of one (or the picture's).
    if (f == 0) bottom = terminal.last_row * ch + terminal.last_height;
    const int end = terminal.last_row * ch + terminal.last_height;
    EXPECT_TRUE(end % ch == 0 || end == bottom) << end << "frame " << f;
    PixelScreen whole(xterm_caps(), Symbols::SIXEL);
    whole.resize(cols, rows, cols * cw, rows * ch);
    std::string all;
    whole.encode(page, all);
    SixelCanvas expected(cols, rows, cw, ch);
    expected.feed(all);
    EXPECT_EQ(terminal.pixels, expected.pixels) << "frame " << f;
    expected.paints_below = true;
    expected.pixels.assign(expected.pixels.size(), -1);
    expected.feed(all);
    EXPECT_EQ(mlterm.pixels, expected.pixels)
        << "frame " << f << ": no strip of background below a partial image";
    std::string again;
    changes.encode(page, again);
    EXPECT_EQ(again, "") << "frame " << f << ": the same page again sends nothing";
  }
  // One pixel changed: one image from its cell row, of the fewest cell rows
  // that make whole bands (6 of 19 pixels: 19 bands).
  std::vector<uint8_t> last = pages.back();
  last[pc::pixel_offset(320, 200)] ^= pc::WHITE;
  std::string out;
  changes.encode({last.data(), &pc::DEFAULT_PALETTE}, out);
  terminal.feed(out);
  EXPECT_EQ(std::count(out.begin(), out.end(), 'P'), 1);
  EXPECT_LT(out.size(), first_bytes / 3) << out.size() << " of " << first_bytes;
  EXPECT_EQ(terminal.last_height, 6 * ch);
  EXPECT_EQ(terminal.last_bands, ch);
  // The palette changed: the whole picture, in the new colours.
  pc::Palette other = pc::DEFAULT_PALETTE;
  other[pc::LIGHTGREEN] = 0xFF0000;
  out.clear();
  changes.encode({last.data(), &other}, out);
  EXPECT_NE(out.find("#10;2;100;0;0"), std::string::npos);
}

// A kitty terminal's images by number, each a PNG of 4-bit palette indices
// (as the screen writes them: no interlace, filters none and up), with the
// cell it was placed at; and their pixels drawn onto one canvas.
struct KittyTerminal {
  struct Image {
    int row = 0, col = 0, width = 0, height = 0;
    std::vector<uint32_t> rgb;
  };
  std::map<int, Image> images;
  int placed = 0;

  static std::string unbase64(const std::string& data) {
    std::string out;
    int bits = 0, value = 0;
    for (const char c : data) {
      if (c == '=') break;
      value = value << 6 | static_cast<int>(std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij"
                                                             "klmnopqrstuvwxyz0123456789+/")
                                                .find(c));
      bits += 6;
      if (bits >= 8) {
        bits -= 8;
        out += static_cast<char>((value >> bits) & 0xFF);
      }
    }
    return out;
  }

  static uint32_t be32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
           static_cast<uint8_t>(s[at + 3]);
  }

  static Image decode_png(const std::string& png) {
    Image im;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::string idat;
    std::vector<uint32_t> palette;
    for (size_t at = 8; at + 12 <= png.size();) {
      const uint32_t size = be32(png, at);
      const std::string type = png.substr(at + 4, 4), body = png.substr(at + 8, size);
      EXPECT_EQ(be32(png, at + 8 + size),
                crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), size + 4))
          << type;
      if (type == "IHDR") {
        im.width = static_cast<int>(be32(body, 0));
        im.height = static_cast<int>(be32(body, 4));
        EXPECT_EQ(body.substr(8), std::string("\x04\x03\x00\x00\x00", 5)) << "4-bit palette";
      } else if (type == "PLTE") {
        for (size_t i = 0; i + 2 < body.size(); i += 3) {
          palette.push_back(static_cast<uint32_t>(static_cast<uint8_t>(body[i])) << 16 |
                            static_cast<uint32_t>(static_cast<uint8_t>(body[i + 1])) << 8 |
                            static_cast<uint8_t>(body[i + 2]));
        }
      } else if (type == "IDAT") {
        idat += body;
      }
      at += 12 + size;
    }
    const size_t stride = static_cast<size_t>(im.width + 1) / 2 + 1;
    std::vector<uint8_t> raw(stride * static_cast<size_t>(im.height));
    uLongf size = raw.size();
    EXPECT_EQ(
        uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), idat.size()),
        Z_OK);
    EXPECT_EQ(size, raw.size());
    for (int y = 0; y < im.height; ++y) {
      uint8_t* const line = &raw[stride * static_cast<size_t>(y)];
      EXPECT_TRUE(line[0] == 0 || (line[0] == 2 && y > 0)) << "filter " << int(line[0]);
      if (line[0] == 2) {
        const uint8_t* const above = line - stride;
        for (size_t i = 1; i < stride; ++i) line[i] = static_cast<uint8_t>(line[i] + above[i]);
      }
      for (int x = 0; x < im.width; ++x) {
        const int index = (line[1 + x / 2] >> (x % 2 ? 0 : 4)) & 15;
        im.rgb.push_back(static_cast<size_t>(index) < palette.size() ? palette[index] : 0xDEAD);
      }
    }
    return im;
  }

  void feed(const std::string& b) {
    static const std::regex move("\x1b\\[(\\d+);(\\d+)H");
    static const std::regex command("\x1b_G([^;\x1b]*)(?:;([A-Za-z0-9+/=]*))?\x1b\\\\");
    int row = 0, col = 0, id = -1;
    std::string data;
    for (size_t at = 0; at < b.size();) {
      std::smatch m;
      const std::string rest = b.substr(at);
      if (std::regex_search(rest, m, move, std::regex_constants::match_continuous)) {
        row = std::stoi(m[1]) - 1, col = std::stoi(m[2]) - 1;
      } else if (std::regex_search(rest, m, command, std::regex_constants::match_continuous)) {
        const std::string keys = m[1];
        EXPECT_LE(m[2].length(), 4096u) << "a chunk";
        if (keys.starts_with("a=T,")) {
          EXPECT_TRUE(keys.starts_with("a=T,f=100,i=")) << keys;
          id = std::stoi(keys.substr(12));
          EXPECT_NE(keys.find(",p=1,q=2,C=1,"), std::string::npos) << keys;
          data.clear();
        }
        if (keys.starts_with("a=d,d=I,i=")) images.erase(std::stoi(keys.substr(10)));
        if (keys.starts_with("a=T,") || keys == "m=1" || keys == "m=0" || keys.ends_with(",m=1") ||
            keys.ends_with(",m=0")) {
          data += m[2];
          if (keys.ends_with("m=0")) {
            Image im = decode_png(unbase64(data));
            im.row = row, im.col = col;
            images[id] = std::move(im);
            ++placed;
          }
        }
      } else {
        ++at;
        continue;
      }
      at += static_cast<size_t>(m.length(0));
    }
  }

  // The canvas of cells of cw x ch pixels: every image where it was placed.
  std::vector<uint32_t> canvas(int width, int height, int cw, int ch) const {
    std::vector<uint32_t> out(static_cast<size_t>(width) * height, 0xFFFFFFFF);
    for (const auto& [id, im] : images) {
      for (int y = 0; y < im.height; ++y) {
        for (int x = 0; x < im.width; ++x) {
          out[static_cast<size_t>(im.row * ch + y) * width + im.col * cw + x] =
              im.rgb[static_cast<size_t>(y) * im.width + x];
        }
      }
    }
    return out;
  }
};

// Kitty: the picture in strips of whole cell rows, each a PNG under its own
// number placed at its row; a page sends only the strips that changed, and
// leaves the terminal with the whole picture; the same page again sends
// nothing; every strip is deleted at the end.
TEST(PixelScreen, KittyReplacesTheChangedStripsInPlace) {
  const int cols = 100, rows = 30, cw = 10, ch = 20;
  PixelScreen s(xterm_caps(), Symbols::KITTY);
  s.resize(cols, rows, cols * cw, rows * ch);
  const auto pages = scope_frames(12);
  KittyTerminal terminal;
  for (size_t f = 0; f < pages.size(); ++f) {
    const pc::PageView page{pages[f].data(), &pc::DEFAULT_PALETTE};
    std::string out;
    s.encode(page, out);
    const int placed = terminal.placed;
    terminal.feed(out);
    if (f == 0) {
      EXPECT_GT(terminal.images.size(), 1u) << "strips";
      EXPECT_LE(terminal.images.size(), 16u);
    } else {
      EXPECT_LT(terminal.placed - placed, static_cast<int>(terminal.images.size()))
          << "frame " << f << ": only the strips that changed";
    }
    if (f > 0) {
      EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << "no clearing: replaced in place";
    }
    // The picture: 4:3 in 1000 x 580 (29 rows of 20 pixels), from its top left cell.
    const auto canvas = terminal.canvas(cols * cw, rows * ch, cw, ch);
    const int w = 772, h = 579, x0 = (1000 - w) / 2 / cw * cw, y0 = (580 - h) / 2 / ch * ch;
    int wrong = 0;
    for (int dy = 0; dy < h; ++dy) {
      for (int dx = 0; dx < w; ++dx) {
        const uint32_t want = pc::DEFAULT_PALETTE[page_under(page, dx, dy, w, h)];
        wrong += canvas[static_cast<size_t>(y0 + dy) * cols * cw + x0 + dx] != want;
      }
    }
    EXPECT_EQ(wrong, 0) << "frame " << f;
    std::string again;
    s.encode(page, again);
    EXPECT_EQ(again, "") << "frame " << f;
  }
  terminal.feed(s.remove());
  EXPECT_TRUE(terminal.images.empty()) << "every strip deleted";
}

// Whatever size the terminal says it has, the image stays within bounds: at
// least a pixel a cell, at most 2560 x 1920; cells of 10 x 20 where the size
// is not known. A sixel image stays within the largest the terminal says it
// draws, or 1000 x 1000 where it does not say; kitty's has no such limit.
TEST(PixelScreen, ATerminalsSizeInPixelsIsBounded) {
  const auto pages = scope_frames(1);
  const pc::PageView page{pages[0].data(), &pc::DEFAULT_PALETTE};
  const struct {
    Symbols kind;
    int width, height, max_width, max_height, image_width;
  } cases[] = {
      {Symbols::SIXEL, 65535, 65535, 0, 0, 1000},        // xterm's default
      {Symbols::SIXEL, 65535, 65535, 4096, 4096, 2560},  // as answered
      {Symbols::SIXEL, 65535, 65535, 2000, 600, 800},
      {Symbols::SIXEL, 65535, 65535, 999, 999, 996},
      {Symbols::KITTY, 65535, 65535, 0, 0, 2560},
      {Symbols::SIXEL, 1, 1, 0, 0, 28},
      {Symbols::SIXEL, 80, 24, 0, 0, 28},
      {Symbols::SIXEL, -5, 100, 0, 0, 612},
      {Symbols::SIXEL, 0, 0, 0, 0, 612},
  };
  for (const auto& c : cases) {
    PixelScreen s(xterm_caps(), c.kind);
    s.limit(c.max_width, c.max_height);
    s.resize(80, 24, c.width, c.height);
    std::string out;
    s.encode(page, out);
    int width = 0;
    if (c.kind == Symbols::SIXEL) {
      const size_t raster = out.find("\"1;1;");
      if (raster != std::string::npos) width = std::stoi(out.substr(raster + 5));
    } else {
      KittyTerminal terminal;
      terminal.feed(out);
      if (!terminal.images.empty()) width = terminal.images.begin()->second.width;
    }
    EXPECT_EQ(width, c.image_width)
        << c.width << "x" << c.height << " within " << c.max_width << "x" << c.max_height;
  }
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
