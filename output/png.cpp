// PNG files, our own encoder over zlib. A picture of at most 256 colours
// (the exact page always, with its 16; the page as shown of the program's
// lines too) is written as a palette of the colours it uses, each pixel an
// index of as few bits as hold them (1, 2, 4 or 8), its rows unfiltered:
// that is what PNG optimisers find best for such pictures, at a fraction of
// the bytes and time of 24-bit RGB. Anything else is 24-bit RGB, each row
// with the filter whose bytes sum least (the usual heuristic).
#include "output/png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/graphics/page_walk.h"

namespace output {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;

// A picture as indices into the colours it uses (at most 256), or as RGB.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> colours;  // the palette, where indexed
  // Where indexed: the page's rows through `slot`, or else `indices`.
  const PageView* page = nullptr;
  std::array<uint8_t, 256> slot{};
  std::vector<uint8_t> indices;  // a byte a pixel
  std::vector<uint32_t> rgb;     // 0xRRGGBB a pixel, where not indexed
  bool indexed() const { return rgb.empty(); }

  // Row `y`'s indices into the colours.
  void row_indices(int y, uint8_t* out) const {
    if (page == nullptr) {
      std::memcpy(out, &indices[static_cast<size_t>(y) * width], static_cast<size_t>(width));
      return;
    }
    for (int strip = 0; strip < pc::STRIPS; ++strip) {
      std::memcpy(out + strip * pc::STRIP_WIDTH,
                  page->pixels + pc::pixel_offset(strip * pc::STRIP_WIDTH, y), pc::STRIP_WIDTH);
    }
    // Eight at a time, since most of a page is black, which where used is
    // the first colour, index 0, as it is.
    for (int x = 0; x < width; x += 8) {
      uint64_t w;
      std::memcpy(&w, out + x, 8);
      if (w == 0) continue;
      for (int k = 0; k < 8; ++k) out[x + k] = slot[out[x + k]];
    }
  }
};
static_assert(PAGE_WIDTH % 8 == 0);

// The exact page: the palette's colours it uses, in the palette's order.
Picture exact_page(const PageView& page) {
  Picture p{PAGE_WIDTH, PAGE_HEIGHT, {}, &page, {}, {}, {}};
  // Every byte a pixel of the page holds, strip by strip (each strip's rows
  // lie one after another, its two rows of padding after them), eight at a
  // time: most are black.
  std::array<uint8_t, 256> seen{};
  for (int strip = 0; strip < pc::STRIPS; ++strip) {
    const uint8_t* at = page.pixels + strip * pc::STRIP_BYTES;
    for (int i = 0; i < PAGE_HEIGHT * pc::STRIP_WIDTH; i += 8) {
      uint64_t w;
      std::memcpy(&w, at + i, 8);
      if (w == 0) {
        seen[0] = 1;
        continue;
      }
      for (int k = 0; k < 8; ++k) seen[at[i + k]] = 1;
    }
  }
  std::array<bool, 16> used{};
  for (int v = 0; v < 256; ++v) used[v & 15] = used[v & 15] || seen[v] != 0;
  for (int c = 0; c < 16; ++c) {
    if (!used[c]) continue;
    const auto i = static_cast<uint8_t>(p.colours.size());
    for (int high = 0; high < 256; high += 16) p.slot[static_cast<size_t>(high + c)] = i;
    p.colours.push_back((*page.palette)[c]);
  }
  return p;
}

// RGB pixels as indices where they have at most 256 colours: a hash of the
// colours seen so far, in the order they first come.
Picture from_rgb(std::vector<uint32_t> rgb, int width, int height) {
  Picture p{width, height, {}, nullptr, {}, std::vector<uint8_t>(rgb.size()), {}};
  constexpr uint32_t EMPTY = 0xFFFFFFFF;  // no 0xRRGGBB colour
  constexpr size_t SLOTS = 1024;          // at most a quarter full
  std::array<uint32_t, SLOTS> keys;
  std::array<uint8_t, SLOTS> values{};
  keys.fill(EMPTY);
  uint32_t last = EMPTY;
  uint8_t last_index = 0;
  for (size_t i = 0; i < rgb.size(); ++i) {
    const uint32_t c = rgb[i];
    if (c != last) {
      size_t h = (c * 2654435761u) >> 22;
      while (keys[h] != c && keys[h] != EMPTY) h = (h + 1) % SLOTS;
      if (keys[h] == EMPTY) {
        if (p.colours.size() == 256) return {width, height, {}, nullptr, {}, {}, std::move(rgb)};
        keys[h] = c;
        values[h] = static_cast<uint8_t>(p.colours.size());
        p.colours.push_back(c);
      }
      last = c;
      last_index = values[h];
    }
    p.indices[i] = last_index;
  }
  return p;
}

int bits_for(size_t colours) {
  int bits = 1;
  while ((size_t{1} << bits) < colours) bits *= 2;
  return bits;
}

// Row `y` of `p` as PNG takes it: the filter byte, then the row.
class Rows {
 public:
  explicit Rows(const Picture& p)
      : p_(p),
        bits_(p.indexed() ? bits_for(p.colours.size()) : 8),
        bytes_(p.indexed() ? (static_cast<size_t>(p.width) * bits_ + 7) / 8
                           : static_cast<size_t>(p.width) * 3),
        indices_(static_cast<size_t>(p.width)),
        raw_(bytes_),
        prior_(bytes_),
        out_(1 + bytes_) {}
  int bits() const { return bits_; }
  size_t size() const { return out_.size(); }

  const uint8_t* row(int y) {
    const size_t at = static_cast<size_t>(y) * p_.width;
    if (p_.indexed()) {
      p_.row_indices(y, indices_.data());
      out_[0] = 0;  // none
      pack(indices_.data(), &out_[1]);
    } else {
      std::swap(raw_, prior_);
      for (int x = 0; x < p_.width; ++x) {
        const uint32_t c = p_.rgb[at + x];
        raw_[x * 3] = static_cast<uint8_t>(c >> 16);
        raw_[x * 3 + 1] = static_cast<uint8_t>(c >> 8);
        raw_[x * 3 + 2] = static_cast<uint8_t>(c);
      }
      filter(y == 0);
    }
    return out_.data();
  }

 private:
  // Indices packed `bits_` to a pixel, the first in the high bits; eight
  // black pixels at a time where they are.
  void pack(const uint8_t* indices, uint8_t* out) const {
    const int per_byte = 8 / bits_;
    const int width = p_.width;
    for (size_t b = 0; b < bytes_; ++b) {
      const int x0 = static_cast<int>(b) * per_byte;
      if (x0 % 8 == 0 && x0 + 8 <= width) {
        uint64_t w;
        std::memcpy(&w, indices + x0, 8);
        if (w == 0) {
          const size_t n = std::min<size_t>(bytes_ - b, static_cast<size_t>(bits_));
          std::memset(out + b, 0, n);
          b += n - 1;
          continue;
        }
      }
      unsigned v = 0;
      for (int k = 0; k < per_byte; ++k) {
        const int x = x0 + k;
        v = v << bits_ | (x < width ? indices[x] : 0u);
      }
      out[b] = static_cast<uint8_t>(v);
    }
  }

  static int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
  }

  // Each of the five filters, keeping the one whose bytes, as signed, sum least.
  void filter(bool first) {
    constexpr size_t BPP = 3;
    uint64_t best_sum = UINT64_MAX;
    for (uint8_t type = 0; type < 5; ++type) {
      candidate_.resize(bytes_);
      uint64_t sum = 0;
      for (size_t i = 0; i < bytes_; ++i) {
        const int a = i >= BPP ? raw_[i - BPP] : 0, b = first ? 0 : prior_[i],
                  c = (i >= BPP && !first) ? prior_[i - BPP] : 0;
        const int predicted = type == 0   ? 0
                              : type == 1 ? a
                              : type == 2 ? b
                              : type == 3 ? (a + b) / 2
                                          : paeth(a, b, c);
        const auto v = static_cast<uint8_t>(raw_[i] - predicted);
        candidate_[i] = v;
        sum += v < 128 ? v : 256 - v;
      }
      if (sum < best_sum) {
        best_sum = sum;
        out_[0] = type;
        std::memcpy(&out_[1], candidate_.data(), bytes_);
      }
    }
  }

  const Picture& p_;
  int bits_;
  size_t bytes_;
  std::vector<uint8_t> indices_, raw_, prior_, out_, candidate_;
};

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// A chunk: its length, type, data and the CRC of type and data.
void chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  put32(out, static_cast<uint32_t>(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  put32(out, static_cast<uint32_t>(crc32(0, &out[start], static_cast<uInt>(out.size() - start))));
}

// The whole file in memory (a few kilobytes for a page); false where zlib
// has no memory.
bool encode(const Picture& p, bool square, std::vector<uint8_t>& png) {
  Rows rows(p);
  static constexpr uint8_t SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png.assign(std::begin(SIGNATURE), std::end(SIGNATURE));
  std::vector<uint8_t> data;
  put32(data, static_cast<uint32_t>(p.width));
  put32(data, static_cast<uint32_t>(p.height));
  // Bit depth, colour type (3 palette, 2 RGB), compression, filter, interlace.
  data.insert(data.end(), {static_cast<uint8_t>(rows.bits()),
                           static_cast<uint8_t>(p.indexed() ? 3 : 2), 0, 0, 0});
  chunk(png, "IHDR", data.data(), data.size());
  // Pixels per unit across and down, unit unknown: a page pixel is 35 wide
  // for 48 high, so 48 of them across span what 35 do down; a picture as
  // shown is square.
  data.clear();
  put32(data, square ? 1 : PAGE_PIXEL_HEIGHT);
  put32(data, square ? 1 : PAGE_PIXEL_WIDTH);
  data.push_back(0);
  chunk(png, "pHYs", data.data(), data.size());
  if (p.indexed()) {
    data.clear();
    for (const uint32_t c : p.colours) {
      data.insert(data.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                               static_cast<uint8_t>(c)});
    }
    chunk(png, "PLTE", data.data(), data.size());
  }

  z_stream z{};
  if (deflateInit2(&z, p.indexed() ? 7 : 6, Z_DEFLATED, 15, 8,
                   p.indexed() ? Z_DEFAULT_STRATEGY : Z_FILTERED) != Z_OK) {
    return false;
  }
  if (p.indexed()) {
    // Level 7's searches, cut short, but not before the row above: in a
    // run of black every position hashes alike, so a chain shorter than a
    // row never reaches it, and the bytes grow by a third (a picture as
    // shown, of longer rows, gains nothing past 256). Within a fifth of
    // what PNG optimisers make of these pictures, in a tenth of the time of
    // zlib's strongest level.
    deflateTune(&z, 8, 32, 128, std::min(static_cast<int>(rows.size()) + 32, 256));
  }
  data.assign(deflateBound(&z, static_cast<uLong>(rows.size() * p.height)), 0);
  z.next_out = data.data();
  z.avail_out = static_cast<uInt>(data.size());
  for (int y = 0; y < p.height; ++y) {
    z.next_in = const_cast<Bytef*>(rows.row(y));
    z.avail_in = static_cast<uInt>(rows.size());
    deflate(&z, y + 1 == p.height ? Z_FINISH : Z_NO_FLUSH);
  }
  const size_t compressed = z.total_out;
  deflateEnd(&z);
  chunk(png, "IDAT", data.data(), compressed);
  chunk(png, "IEND", nullptr, 0);
  return true;
}

}  // namespace

bool write_png(AtomicFile& file, const PageView& page, std::string& error, Shape shape) {
  const bool shown = shape == Shape::shown;
  const Picture picture =
      shown ? from_rgb(as_shown(page, SHOWN_WIDTH, SHOWN_HEIGHT), SHOWN_WIDTH, SHOWN_HEIGHT)
            : exact_page(page);
  std::vector<uint8_t> png;
  if (!encode(picture, shown, png)) {
    file.abandon();
    error = file.failure(ENOMEM);
    return false;
  }
  errno = 0;
  if (std::fwrite(png.data(), 1, png.size(), file.file()) != png.size()) {
    error = file.failure(errno);
    file.abandon();
    return false;
  }
  return file.commit(error);
}

// When open fails, its error stands and nothing is drawn.
bool write_png(const std::string& path, const PageView& page, std::string& error, Shape shape) {
  AtomicFile file;
  return file.open(path, error) && write_png(file, page, error, shape);
}

}  // namespace output
