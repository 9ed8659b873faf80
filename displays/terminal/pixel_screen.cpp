// Scaling the page to the terminal's pixels and writing it as sixel or kitty
// graphics.
#include "displays/terminal/pixel_screen.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "displays/terminal/cell_screen.h"

namespace displays {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;

// The number of the kitty image of the picture's top strip; the strips
// below have the numbers after it.
constexpr int KITTY_IMAGE = 6350;
constexpr size_t KITTY_CHUNK = 4096;  // base64 bytes per escape, as the protocol allows

int percent(uint32_t rgb, int shift) {
  return (static_cast<int>((rgb >> shift) & 0xFF) * 100 + 127) / 255;
}

// A run of `n` sixel characters `c`, with the repeat introducer where shorter.
void sixel_run(char c, int n, std::string& out) {
  if (n >= 4) {
    out += '!';
    out += std::to_string(n);
    out += c;
  } else {
    out.append(static_cast<size_t>(n), c);
  }
}

void base64(const uint8_t* data, size_t size, std::string& out) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (size_t i = 0; i < size; i += 3) {
    const uint32_t b = static_cast<uint32_t>(data[i]) << 16 |
                       (i + 1 < size ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) |
                       (i + 2 < size ? static_cast<uint32_t>(data[i + 2]) : 0);
    out += DIGITS[b >> 18];
    out += DIGITS[(b >> 12) & 63];
    out += i + 1 < size ? DIGITS[(b >> 6) & 63] : '=';
    out += i + 2 < size ? DIGITS[b & 63] : '=';
  }
}

// `raw` deflated into `packed` (its first `size` bytes), as a zlib stream:
// runs of one byte only, which is what filtered rows of a few colours are.
bool deflate_rows(const std::vector<uint8_t>& raw, std::vector<uint8_t>& packed, uLongf& size) {
  z_stream z{};
  if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
  packed.resize(deflateBound(&z, static_cast<uLong>(raw.size())));
  z.next_in = const_cast<Bytef*>(raw.data());
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = packed.data();
  z.avail_out = static_cast<uInt>(packed.size());
  const bool ok = deflate(&z, Z_FINISH) == Z_STREAM_END;
  size = z.total_out;
  deflateEnd(&z);
  return ok;
}

}  // namespace

void PixelScreen::resize(int cols, int rows, int width, int height) {
  term_cols_ = cols;
  term_rows_ = rows;
  too_small_ = too_small(cols, rows);
  full_ = true;
  shadow_.forget();
  const bool known = width > 0 && height > 0 && cols > 0 && rows > 0;
  const int cell_width = known ? std::max(1, width / cols) : GUESSED_CELL_WIDTH;
  cell_height_ = known ? std::max(1, height / rows) : GUESSED_CELL_HEIGHT;
  // The bottom row stays text: the image never reaches the last line, which
  // would scroll the screen.
  const int area_w = cols * cell_width, area_h = std::max(rows - 1, 0) * cell_height_;
  // At most four device pixels a page pixel across, whatever size the
  // terminal says it has; a sixel image within the largest the terminal
  // draws (xterm draws nothing at all of a larger one).
  int k = too_small_ ? 0 : std::min({area_w / 4, area_h / 3, MAX_SCALE * PAGE_WIDTH / 4});
  if (protocol_ == Symbols::SIXEL) k = std::min({k, max_width_ / 4, max_height_ / 3});
  width_ = 4 * k;
  height_ = 3 * k;
  left_ = (area_w - width_) / 2 / cell_width;
  top_ = (area_h - height_) / 2 / cell_height_;
  x_from_.resize(static_cast<size_t>(width_) + 1);
  y_from_.resize(static_cast<size_t>(height_) + 1);
  for (int d = 0; d <= width_; ++d) x_from_[d] = width_ == 0 ? 0 : d * PAGE_WIDTH / width_;
  for (int d = 0; d <= height_; ++d) y_from_[d] = height_ == 0 ? 0 : d * PAGE_HEIGHT / height_;
  pixels_.assign(static_cast<size_t>(width_) * height_, 0);
  shown_.assign(pixels_.size(), 0xFF);
  redone_.assign(static_cast<size_t>(height_), 0);
  colours_.assign(static_cast<size_t>(height_), 0);
  const int rows_of_cells = (height_ + cell_height_ - 1) / cell_height_;
  strip_cells_ = std::max(1, (rows_of_cells + MAX_STRIPS - 1) / MAX_STRIPS);
  int rows_per_line = 1;
  for (int d = 0; d < height_; ++d)
    rows_per_line = std::max(rows_per_line, y_from_[d + 1] - y_from_[d]);
  line_.resize(static_cast<size_t>(rows_per_line) * PAGE_WIDTH);
}

void PixelScreen::rasterize(const PageView& page) {
  if (!ranked_ || ranked_palette_ != *page.palette) {
    for (int i = 0; i < 16; ++i) rank_[i] = luminance((*page.palette)[i]);
    ranked_palette_ = *page.palette;
    ranked_ = true;
    shadow_.forget();
  }
  // The page rows the changed blocks cover.
  std::fill(page_row_changed_.begin(), page_row_changed_.end(), 0);
  const pc::Rect changed = shadow_.update(page, [&](int block, const uint8_t*, const uint8_t*) {
    const pc::BlockPlace at = pc::place_of_block(block);
    std::fill_n(page_row_changed_.begin() + at.y, at.rows, 1);
  });
  if (changed.empty() || width_ == 0) return;
  const bool one_column = width_ >= PAGE_WIDTH;  // every device column a single page column
  int done_y0 = -1, done_y1 = -1;                // the page rows of the last device row made
  for (int dy = 0; dy < height_; ++dy) {
    // A device row covers at least one page row.
    const int y0 = y_from_[dy], y1 = std::max(y_from_[dy + 1], y0 + 1);
    if (std::find(page_row_changed_.begin() + y0, page_row_changed_.begin() + y1, 1) ==
        page_row_changed_.begin() + y1) {
      continue;
    }
    uint8_t* const row = &pixels_[static_cast<size_t>(dy) * width_];
    redone_[dy] = 1;
    if (y0 == done_y0 && y1 == done_y1) {  // the same page rows as the row above
      std::memcpy(row, row - width_, static_cast<size_t>(width_));
      colours_[dy] = colours_[dy - 1];
      continue;
    }
    done_y0 = y0, done_y1 = y1;
    for (int y = y0; y < y1; ++y) {
      pc::copy_row(page.pixels, y, line_.data() + static_cast<size_t>(y - y0) * PAGE_WIDTH);
    }
    if (y1 - y0 == 1) {  // one page row: its pixels as they are
      for (int x = 0; x < PAGE_WIDTH; ++x) line_[x] &= 15;
    } else {  // several: the brightest of each column into the first
      for (int y = 1; y < y1 - y0; ++y) {
        const uint8_t* const line = line_.data() + static_cast<size_t>(y) * PAGE_WIDTH;
        for (int x = 0; x < PAGE_WIDTH; ++x) {
          const uint8_t p = line[x] & 15;
          if (rank_[p] > rank_[line_[x] & 15]) line_[x] = p;
        }
      }
      for (int x = 0; x < PAGE_WIDTH; ++x) line_[x] &= 15;
    }
    unsigned colours = 0;
    if (one_column) {
      const int* const from = x_from_.data();
      for (int dx = 0; dx < width_; ++dx) {
        row[dx] = line_[static_cast<size_t>(from[dx])];
        colours |= 1u << row[dx];
      }
    } else {
      for (int dx = 0; dx < width_; ++dx) {
        const int x0 = x_from_[dx], x1 = std::max(x_from_[dx + 1], x0 + 1);
        uint8_t best = line_[static_cast<size_t>(x0)];
        for (int x = x0 + 1; x < x1; ++x) {
          if (rank_[line_[x]] > rank_[best]) best = line_[x];
        }
        row[dx] = best;
        colours |= 1u << best;
      }
    }
    colours_[dy] = static_cast<uint16_t>(colours);
  }
}

std::string PixelScreen::remove() const {
  std::string out;
  if (protocol_ == Symbols::KITTY) {
    for (int i = 0; i < MAX_STRIPS; ++i) {
      out += "\x1b_Ga=d,d=I,i=" + std::to_string(KITTY_IMAGE + i) + ",q=2\x1b\\";
    }
  }
  out += caps_.clear;  // erases sixel graphics with the text
  return out;
}

void PixelScreen::encode(const PageView& page, std::string& out) {
  if (shown_palette_ != *page.palette) {
    shown_palette_ = *page.palette;
    full_ = true;
  }
  if (too_small_) {
    if (full_) {
      if (protocol_ == Symbols::KITTY) out += remove();
      write_notice(caps_, term_cols_, term_rows_, out);
    }
    full_ = false;
    return;
  }
  rasterize(page);
  const size_t start = begin_picture(caps_, out);
  if (full_) {
    write_start(caps_, term_cols_, term_rows_, true, out);
    std::fill(shown_.begin(), shown_.end(), 0xFF);
    std::fill(redone_.begin(), redone_.end(), 1);
  }
  // The rows that differ from the picture shown.
  int first = height_, last = -1;
  for (int dy = 0; dy < height_; ++dy) {
    if (!redone_[dy]) continue;
    redone_[dy] = 0;
    const size_t at = static_cast<size_t>(dy) * width_;
    if (std::memcmp(&pixels_[at], &shown_[at], static_cast<size_t>(width_)) == 0) continue;
    redone_[dy] = 2;  // to send
    first = std::min(first, dy);
    last = dy;
  }
  if (last >= 0) {
    if (protocol_ == Symbols::SIXEL) {
      write_sixel(first, last, out);
    } else {
      write_kitty(first, last, out);
    }
    for (int dy = first; dy <= last; ++dy) {
      const size_t at = static_cast<size_t>(dy) * width_;
      std::memcpy(&shown_[at], &pixels_[at], static_cast<size_t>(width_));
      redone_[dy] = 0;
    }
  }
  end_picture(caps_, term_rows_, start, out);
  full_ = false;
}

// Rows [first, last] hold the changes, each row to send marked 2 in
// redone_. They go as images of every band of six rows they cover, each from
// the top of a cell row down to the bottom of a cell row in whole bands (or
// to the picture's bottom): a terminal may paint its background over the
// rest of the cell row below an image's last band, or over the bands an
// image leaves out (mlterm does both). Changes more than that apart go as
// images of their own.
void PixelScreen::write_sixel(int first, int last, std::string& out) {
  // The fewest cell rows that make whole bands: 6 / gcd(cell height, 6).
  const int step = cell_height_ * (6 / std::gcd(cell_height_, 6));
  const auto end_after = [&](int y0, int row) {
    return std::min(height_, y0 + (row - y0 + step) / step * step);
  };
  for (int row = first; row <= last;) {
    const int y0 = row / cell_height_ * cell_height_;
    int y1 = end_after(y0, row);
    for (int next = y1; next <= last && next < y1 + step; ++next) {
      if (redone_[next] == 2) y1 = end_after(y0, next);
    }
    write_sixel_image(y0, y1, out);
    for (row = y1; row <= last && redone_[row] != 2;) ++row;
  }
}

// Device rows [y0, y1) as one sixel image at the cell row of y0.
void PixelScreen::write_sixel_image(int y0, int y1, std::string& out) {
  // The colours, defined once at the start.
  unsigned used = 0;
  for (int r = y0; r < y1; ++r) used |= colours_[r];
  caps_.move(top_ + y0 / cell_height_, left_, out);
  out += "\x1bP0;1;0q\"1;1;" + std::to_string(width_) + ";" + std::to_string(y1 - y0);
  for (int c = 0; c < 16; ++c) {
    if ((used & (1u << c)) == 0) continue;
    const uint32_t rgb = shown_palette_[c];
    out += "#" + std::to_string(c) + ";2;" + std::to_string(percent(rgb, 16)) + ";" +
           std::to_string(percent(rgb, 8)) + ";" + std::to_string(percent(rgb, 0));
  }
  const size_t w = static_cast<size_t>(width_);
  bits_.resize(16 * w);
  for (int y = y0; y < y1; y += 6) {
    if (y > y0) out += '-';
    const int rows = std::min(6, y1 - y);
    unsigned here = 0;
    for (int r = 0; r < rows; ++r) here |= colours_[y + r];
    for (int c = 0; c < 16; ++c) {
      if (here & (1u << c)) std::memset(&bits_[c * w], 0, w);
    }
    // One pass over the band: each pixel sets its bit in its colour's row.
    for (int r = 0; r < rows; ++r) {
      const uint8_t* const row = &pixels_[static_cast<size_t>(y + r) * w];
      const uint8_t bit = static_cast<uint8_t>(1u << r);
      for (size_t x = 0; x < w; ++x) bits_[row[x] * w + x] |= bit;
    }
    bool first_colour = true;
    for (int c = 0; c < 16; ++c) {
      if ((here & (1u << c)) == 0) continue;
      const uint8_t* const bits = &bits_[c * w];
      int end = width_;
      while (end > 0 && bits[end - 1] == 0) --end;  // the carriage return skips the rest
      if (!first_colour) out += '$';
      first_colour = false;
      out += '#';
      out += std::to_string(c);
      for (int x = 0; x < end;) {
        int n = 1;
        while (x + n < end && bits[x + n] == bits[x]) ++n;
        sixel_run(static_cast<char>(63 + bits[x]), n, out);
        x += n;
      }
    }
  }
  out += "\x1b\\";
}

// The strips that hold a change, each a PNG of the palette's 16 colours
// under its own number, placed at its cell row: the terminal replaces each
// in place, the others stay as they are.
void PixelScreen::write_kitty(int first, int last, std::string& out) {
  const int strip_rows = strip_cells_ * cell_height_;
  for (int s0 = first / strip_rows * strip_rows; s0 <= last; s0 += strip_rows) {
    const int s1 = std::min(height_, s0 + strip_rows);
    if (std::find(redone_.begin() + s0, redone_.begin() + s1, 2) == redone_.begin() + s1) continue;
    const std::string& png = strip_png(s0, s1);
    if (png.empty()) continue;
    base64_.clear();
    base64(reinterpret_cast<const uint8_t*>(png.data()), png.size(), base64_);
    caps_.move(top_ + s0 / cell_height_, left_, out);
    for (size_t at = 0; at < base64_.size(); at += KITTY_CHUNK) {
      const bool more = at + KITTY_CHUNK < base64_.size();
      out += "\x1b_G";
      if (at == 0) {
        out += "a=T,f=100,i=" + std::to_string(KITTY_IMAGE + s0 / strip_rows) + ",p=1,q=2,C=1,";
      }
      out += more ? "m=1;" : "m=0;";
      out.append(base64_, at, KITTY_CHUNK);
      out += "\x1b\\";
    }
  }
}

// Device rows [y0, y1) as a PNG of four bits a pixel in the palette shown.
const std::string& PixelScreen::strip_png(int y0, int y1) {
  const size_t stride = static_cast<size_t>(width_ + 1) / 2 + 1;  // the filter byte, two a byte
  raw_.resize(stride * static_cast<size_t>(y1 - y0));
  for (int y = y0; y < y1; ++y) {
    uint8_t* const to = &raw_[stride * static_cast<size_t>(y - y0)];
    const uint8_t* const from = &pixels_[static_cast<size_t>(y) * width_];
    to[0] = 0;  // no filter
    for (int x = 0; x + 1 < width_; x += 2)
      to[1 + x / 2] = static_cast<uint8_t>(from[x] << 4 | from[x + 1]);
    if (width_ % 2) to[stride - 1] = static_cast<uint8_t>(from[width_ - 1] << 4);
  }
  // Each row but the first as its difference from the row above (PNG's
  // filter "up"): rows repeated by the scaling become runs of zeros.
  for (int y = y1 - 1; y > y0; --y) {
    uint8_t* const to = &raw_[stride * static_cast<size_t>(y - y0)];
    const uint8_t* const above = to - stride;
    to[0] = 2;
    for (size_t i = 1; i < stride; ++i) to[i] = static_cast<uint8_t>(to[i] - above[i]);
  }
  png_.clear();
  const auto u32 = [&](uint32_t v) {
    for (int shift : {24, 16, 8, 0}) png_ += static_cast<char>((v >> shift) & 0xFF);
  };
  const auto chunk = [&](const char* type, const uint8_t* data, size_t size) {
    u32(static_cast<uint32_t>(size));
    const size_t at = png_.size();
    png_.append(type, 4);
    png_.append(reinterpret_cast<const char*>(data), size);
    u32(static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(png_.data() + at), static_cast<uInt>(size + 4))));
  };
  png_.append("\x89PNG\r\n\x1a\n", 8);
  uint8_t header[13] = {0, 0, 0, 0, 0, 0, 0, 0, 4, 3, 0, 0, 0};  // 4 bits, palette
  for (int i = 0; i < 4; ++i) {
    header[i] = static_cast<uint8_t>(width_ >> (24 - 8 * i));
    header[4 + i] = static_cast<uint8_t>((y1 - y0) >> (24 - 8 * i));
  }
  chunk("IHDR", header, sizeof header);
  uint8_t palette[48];
  for (int c = 0; c < 16; ++c) {
    palette[3 * c] = static_cast<uint8_t>(shown_palette_[c] >> 16);
    palette[3 * c + 1] = static_cast<uint8_t>(shown_palette_[c] >> 8);
    palette[3 * c + 2] = static_cast<uint8_t>(shown_palette_[c]);
  }
  chunk("PLTE", palette, sizeof palette);
  uLongf size = 0;
  if (!deflate_rows(raw_, packed_, size)) {
    png_.clear();
    return png_;
  }
  chunk("IDAT", packed_.data(), size);
  chunk("IEND", nullptr, 0);
  return png_;
}

}  // namespace displays
