// Scaling the page to the terminal's pixels and writing it as sixel or kitty
// graphics.
#include "displays/terminal/pixel_screen.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "displays/terminal/cell_screen.h"

namespace displays {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;

// The image's number in the kitty protocol: one image, replaced in place.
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
  // terminal says it has.
  const int k = too_small_ ? 0 : std::min({area_w / 4, area_h / 3, MAX_SCALE * PAGE_WIDTH / 4});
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
  const pc::Rect changed = shadow_.update(page);
  if (changed.empty() || width_ == 0) return;
  for (int dy = 0; dy < height_; ++dy) {
    // A device row covers at least one page row.
    const int y0 = y_from_[dy], y1 = std::max(y_from_[dy + 1], y0 + 1);
    if (y1 <= changed.y0 || y0 >= changed.y1) continue;
    for (int y = y0; y < y1; ++y) {
      pc::copy_row(page.pixels, y, line_.data() + static_cast<size_t>(y - y0) * PAGE_WIDTH);
    }
    uint8_t* const row = &pixels_[static_cast<size_t>(dy) * width_];
    for (int dx = 0; dx < width_; ++dx) {
      const int x0 = x_from_[dx], x1 = std::max(x_from_[dx + 1], x0 + 1);
      uint8_t best = line_[static_cast<size_t>(x0)];
      for (int y = 0; y < y1 - y0; ++y) {
        const uint8_t* const line = line_.data() + static_cast<size_t>(y) * PAGE_WIDTH;
        for (int x = x0; x < x1; ++x) {
          if (rank_[line[x] & 15] > rank_[best & 15]) best = line[x];
        }
      }
      row[dx] = best & 15;
    }
    redone_[dy] = 1;
  }
}

std::string PixelScreen::remove() const {
  std::string out;
  if (protocol_ == Symbols::KITTY) {
    out += "\x1b_Ga=d,d=I,i=" + std::to_string(KITTY_IMAGE) + ",q=2\x1b\\";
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
      write_kitty(*page.palette, out);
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

// Rows [first, last] hold the changes: the image starts at the top of the
// cell row of the first, and its bands of six rows that hold none are left
// as they are (a sixel image with a transparent background draws nothing
// where it sets no pixel).
void PixelScreen::write_sixel(int first, int last, std::string& out) const {
  const int cell_row = first / cell_height_;
  const int y0 = cell_row * cell_height_, y1 = last + 1;
  const auto band_changed = [&](int y) {
    for (int r = y; r < std::min(y + 6, y1); ++r) {
      if (redone_[r] == 2) return true;
    }
    return false;
  };
  // The colours the changed bands use, defined once at the start.
  unsigned used = 0;
  for (int y = y0; y < y1; y += 6) {
    if (!band_changed(y)) continue;
    for (int r = y; r < std::min(y + 6, height_); ++r) {
      const uint8_t* const row = &pixels_[static_cast<size_t>(r) * width_];
      for (int x = 0; x < width_; ++x) used |= 1u << row[x];
    }
  }
  caps_.move(top_ + cell_row, left_, out);
  out += "\x1bP0;1;0q\"1;1;" + std::to_string(width_) + ";" + std::to_string(y1 - y0);
  for (int c = 0; c < 16; ++c) {
    if ((used & (1u << c)) == 0) continue;
    const uint32_t rgb = shown_palette_[c];
    out += "#" + std::to_string(c) + ";2;" + std::to_string(percent(rgb, 16)) + ";" +
           std::to_string(percent(rgb, 8)) + ";" + std::to_string(percent(rgb, 0));
  }
  std::vector<uint8_t> bits(static_cast<size_t>(width_));
  for (int y = y0; y < y1; y += 6) {
    if (y > y0) out += '-';
    if (!band_changed(y)) continue;
    const int rows = std::min(6, height_ - y);
    unsigned here = 0;
    for (int r = 0; r < rows; ++r) {
      const uint8_t* const row = &pixels_[static_cast<size_t>(y + r) * width_];
      for (int x = 0; x < width_; ++x) here |= 1u << row[x];
    }
    bool first_colour = true;
    for (int c = 0; c < 16; ++c) {
      if ((here & (1u << c)) == 0) continue;
      std::fill(bits.begin(), bits.end(), 0);
      for (int r = 0; r < rows; ++r) {
        const uint8_t* const row = &pixels_[static_cast<size_t>(y + r) * width_];
        for (int x = 0; x < width_; ++x) bits[x] |= (row[x] == c ? 1 : 0) << r;
      }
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

// The whole image, compressed, under the same number: the terminal replaces
// the one shown.
void PixelScreen::write_kitty(const Palette& palette, std::string& out) const {
  std::vector<uint8_t> rgb(pixels_.size() * 3);
  for (size_t i = 0; i < pixels_.size(); ++i) {
    const uint32_t c = palette[pixels_[i]];
    rgb[3 * i] = static_cast<uint8_t>(c >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(c);
  }
  uLongf size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), 1) != Z_OK) {
    return;
  }
  std::string data;
  base64(packed.data(), size, data);
  caps_.move(top_, left_, out);
  kitty_chunks("a=T,f=24,o=z,s=" + std::to_string(width_) + ",v=" + std::to_string(height_) +
                   ",i=" + std::to_string(KITTY_IMAGE) + ",p=1,q=2,C=1",
               data, out);
}

void kitty_chunks(std::string_view keys, std::string_view data, std::string& out) {
  size_t at = 0;
  do {
    const bool more = at + KITTY_CHUNK < data.size();
    out += "\x1b_G";
    if (at == 0) {
      out += keys;
      out += ',';
    }
    out += more ? "m=1;" : "m=0;";
    out += data.substr(at, KITTY_CHUNK);
    out += "\x1b\\";
    at += KITTY_CHUNK;
  } while (at < data.size());
}

}  // namespace displays
