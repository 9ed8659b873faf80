// An animated GIF of 16-colour (or 256-colour) frames, made as it goes and handed to a byte
// sink in chunks (a file, a page's download): the header with the palette
// and the loop for ever, then each frame as the rectangle that changed with
// its delay, LZW-compressed, then the trailer. No files and no library: the
// same bytes natively and in WebAssembly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace output {

// Takes each chunk of the GIF in order; false when it could not.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;

class GifEncoder {
 public:
  using Palette = std::array<uint32_t, 16>;       // 0xRRGGBB
  using WidePalette = std::array<uint32_t, 256>;  // the same, for frames of 256 colours

  explicit GifEncoder(ByteSink sink) : sink_(std::move(sink)) {}

  // The screen, its palette and the loop, before the first frame. With a
  // wide palette, every frame's indices are 0 to 255 and a local palette wide.
  bool begin(int width, int height, const Palette& palette);
  bool begin(int width, int height, const WidePalette& palette);
  // A frame: the rectangle at (left, top), w x h, its colour indices (0 to
  // 15) row by row `stride` apart, drawn over what the GIF shows so far and
  // shown for `delay_cs` hundredths of a second; in its own palette when
  // `local` is given.
  bool frame(const uint8_t* pixels, size_t stride, int left, int top, int w, int h, int delay_cs,
             const Palette* local = nullptr);
  bool frame(const uint8_t* pixels, size_t stride, int left, int top, int w, int h, int delay_cs,
             const WidePalette* local);
  // The trailer; the GIF is whole once this returns true.
  bool end();

 private:
  void byte(uint8_t b) { out_.push_back(b); }
  void word(int v) {
    byte(static_cast<uint8_t>(v));
    byte(static_cast<uint8_t>(v >> 8));
  }
  bool start(int width, int height, const uint32_t* palette, int bits);
  bool image(const uint8_t* pixels, size_t stride, int left, int top, int w, int h, int delay_cs,
             const uint32_t* local);
  void palette(const uint32_t* p);
  uint16_t& longer(int prefix, int c);  // the code of string `prefix` then `c`; 0: none yet
  void forget_strings();
  void code(int c);           // one LZW code, in the current code size
  void flush_bits(bool all);  // whole sub-blocks of packed codes into out_
  bool send();

  ByteSink sink_;
  bool ok_ = true;
  std::vector<uint8_t> out_;  // made but not yet sent
  // The LZW state of the frame being made.
  std::vector<uint8_t> block_;  // the packed codes not yet in a sub-block
  uint32_t bits_ = 0;
  int nbits_ = 0;
  int code_size_ = 0;
  int next_ = 0;
  int bits_per_colour_ = 4;  // 4 or 8
  std::vector<uint16_t>
      table_;  // 16 colours: (string code) x 16 + colour -> the longer string's code
  struct Slot {
    uint32_t key;  // (string code) x 256 + colour, plus 1; 0: empty
    uint16_t code;
  };
  std::vector<Slot> hashed_;  // 256 colours: the same, hashed
};

}  // namespace output
