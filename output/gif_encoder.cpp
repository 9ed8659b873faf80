#include "output/gif_encoder.h"

#include <cstring>

namespace output {
namespace {

constexpr int MAX_CODES = 4096;  // 12-bit codes
constexpr int SUB_BLOCK = 255;
constexpr size_t HASHED = 8192;  // twice the codes: short probes

}  // namespace

void GifEncoder::palette(const uint32_t* p) {
  for (int i = 0; i < 1 << bits_per_colour_; ++i) {
    byte(static_cast<uint8_t>(p[i] >> 16));
    byte(static_cast<uint8_t>(p[i] >> 8));
    byte(static_cast<uint8_t>(p[i]));
  }
}

bool GifEncoder::begin(int width, int height, const Palette& p) {
  return start(width, height, p.data(), 4);
}

bool GifEncoder::begin(int width, int height, const WidePalette& p) {
  return start(width, height, p.data(), 8);
}

bool GifEncoder::start(int width, int height, const uint32_t* p, int bits) {
  bits_per_colour_ = bits;
  static const char HEADER[] = "GIF89a";
  out_.insert(out_.end(), HEADER, HEADER + 6);
  word(width);
  word(height);
  // A global palette of 2^bits colours, as many bits a primary.
  byte(static_cast<uint8_t>(0x80 | (bits - 1) << 4 | (bits - 1)));
  byte(0);  // background colour
  byte(0);  // square pixels, as far as the GIF says
  palette(p);
  // Loop for ever: the application extension of the browsers' own making.
  static const char LOOP[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
  out_.insert(out_.end(), LOOP, LOOP + sizeof LOOP - 1);
  return send();
}

void GifEncoder::code(int c) {
  bits_ |= static_cast<uint32_t>(c) << nbits_;
  nbits_ += code_size_;
  while (nbits_ >= 8) {
    block_.push_back(static_cast<uint8_t>(bits_));
    bits_ >>= 8;
    nbits_ -= 8;
  }
  if (block_.size() >= SUB_BLOCK) flush_bits(false);
}

void GifEncoder::flush_bits(bool all) {
  if (all && nbits_ > 0) {
    block_.push_back(static_cast<uint8_t>(bits_));
    bits_ = 0;
    nbits_ = 0;
  }
  size_t at = 0;
  while (block_.size() - at >= SUB_BLOCK || (all && at < block_.size())) {
    const size_t n = std::min<size_t>(SUB_BLOCK, block_.size() - at);
    byte(static_cast<uint8_t>(n));
    out_.insert(out_.end(), block_.begin() + static_cast<std::ptrdiff_t>(at),
                block_.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
  }
  block_.erase(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(at));
}

uint16_t& GifEncoder::longer(int prefix, int c) {
  if (bits_per_colour_ == 4) return table_[static_cast<size_t>(prefix) * 16 + c];
  const uint32_t key = (static_cast<uint32_t>(prefix) << 8 | static_cast<uint32_t>(c)) + 1;
  for (size_t i = key * 2654435761u % HASHED;; i = (i + 1) % HASHED) {
    Slot& s = hashed_[i];
    if (s.key == key) return s.code;
    if (s.key == 0) {  // a string not yet known: its slot, for the code it is about to get
      s.key = key;
      return s.code;
    }
  }
}

void GifEncoder::forget_strings() {
  if (bits_per_colour_ == 4) {
    table_.assign(static_cast<size_t>(MAX_CODES) * 16, 0);
  } else {
    hashed_.assign(HASHED, Slot{0, 0});
  }
}

bool GifEncoder::frame(const uint8_t* pixels, size_t stride, int left, int top, int w, int h,
                       int delay_cs, const Palette* local) {
  return image(pixels, stride, left, top, w, h, delay_cs, local ? local->data() : nullptr);
}

bool GifEncoder::frame(const uint8_t* pixels, size_t stride, int left, int top, int w, int h,
                       int delay_cs, const WidePalette* local) {
  return image(pixels, stride, left, top, w, h, delay_cs, local ? local->data() : nullptr);
}

bool GifEncoder::image(const uint8_t* pixels, size_t stride, int left, int top, int w, int h,
                       int delay_cs, const uint32_t* local) {
  const int MIN_CODE_SIZE = bits_per_colour_;
  const int CLEAR = 1 << MIN_CODE_SIZE, END = CLEAR + 1, FIRST = CLEAR + 2;
  const int colours = 1 << bits_per_colour_;
  // The graphic control: drawn over the last frame, shown for its delay.
  byte(0x21), byte(0xF9), byte(4);
  byte(1 << 2);  // disposal: do not dispose; no transparency
  word(delay_cs);
  byte(0), byte(0);
  byte(0x2C);
  word(left), word(top), word(w), word(h);
  byte(static_cast<uint8_t>(local != nullptr ? 0x80 | (bits_per_colour_ - 1) : 0));
  if (local != nullptr) palette(local);
  byte(static_cast<uint8_t>(MIN_CODE_SIZE));

  // LZW: a string's code and a colour give the longer string's code. The
  // decoder adds each string one code later than this side does, so the
  // code size grows once the next code would not fit, and a full table is
  // cleared as soon as it is full.
  forget_strings();
  code_size_ = MIN_CODE_SIZE + 1;
  next_ = FIRST;
  code(CLEAR);
  int prefix = -1;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const int c = row[x] & (colours - 1);
      if (prefix < 0) {
        prefix = c;
        continue;
      }
      uint16_t& known = longer(prefix, c);
      if (known != 0) {
        prefix = known;
        continue;
      }
      code(prefix);
      known = static_cast<uint16_t>(next_++);
      if (next_ > (1 << code_size_) && code_size_ < 12) ++code_size_;
      if (next_ == MAX_CODES) {
        code(CLEAR);
        forget_strings();
        code_size_ = MIN_CODE_SIZE + 1;
        next_ = FIRST;
      }
      prefix = c;
    }
  }
  if (prefix >= 0) code(prefix);
  // The decoder has now added as many strings as this side: it reads the end
  // in the size that fits its next code.
  if (next_ == (1 << code_size_) && code_size_ < 12) ++code_size_;
  code(END);
  flush_bits(true);
  byte(0);  // the end of the image's sub-blocks
  return send();
}

bool GifEncoder::end() {
  byte(0x3B);
  return send();
}

bool GifEncoder::send() {
  if (ok_ && !out_.empty()) ok_ = sink_(out_.data(), out_.size());
  out_.clear();
  return ok_;
}

}  // namespace output
