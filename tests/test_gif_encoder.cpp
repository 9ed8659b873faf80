// The GIF encoder against giflib's decoder: every frame decodes to the
// pixels it was given, in its rectangle, with its delay and palette.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "output/gif_encoder.h"

namespace {

using output::GifEncoder;

// Round-trips frames through GifEncoder and giflib. make() builds palette-index images, encode()
// runs begin, one frame() per image and end() while a sink gathers the bytes, and
// expect_decodes_to() feeds those bytes back to giflib through Memory and read_memory() and
// compares the results. The last test skips the decoder and watches the sink itself: how often it
// is called, and what happens once it returns false. PALETTE is the global colour table
// throughout, as 0xRRGGBB entries.
const GifEncoder::Palette PALETTE = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                     0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                     0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Pixels are palette indices in row order with no padding, so the row stride is w. Setting local
// makes encode() pass a palette of the frame's own.
struct Frame {
  int left, top, w, h, delay;
  std::vector<uint8_t> pixels;  // w x h
  bool local = false;
};

// The fixed seed makes each image repeatable, so a failing case fails the same way again. A kind
// that matches no branch leaves the image all zero.
Frame make(int left, int top, int w, int h, int delay, const std::string& kind, unsigned seed = 1) {
  Frame f{left, top, w, h, delay, std::vector<uint8_t>(static_cast<size_t>(w) * h)};
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t& p = f.pixels[static_cast<size_t>(y) * w + x];
      if (kind == "noise") p = static_cast<uint8_t>(random() & 15);
      if (kind == "flat") p = 10;
      // Bands three pixels wide that shift with each row: at x 7, y 15 the value is (2 + 15) % 16
      // = 1.
      if (kind == "stripes") p = static_cast<uint8_t>((x / 3 + y) % 16);
      if (kind == "two") p = static_cast<uint8_t>(random() % 7 == 0 ? 15 : 0);
    }
  }
  return f;
}

// The read position over borrowed bytes; the vector must outlive the giflib handle that reads
// through it.
struct Memory {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

// giflib's input callback. A request past the end is cut to what is left, so with 10 bytes and at
// = 8 a request for 4 copies 2 and returns 2; once all is read it returns 0, and giflib sees a
// short read instead of memory beyond the vector.
int read_memory(GifFileType* gif, GifByteType* out, int size) {
  auto* m = static_cast<Memory*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(size), m->bytes->size() - m->at);
  std::memcpy(out, m->bytes->data() + m->at, n);
  m->at += n;
  return static_cast<int>(n);
}

// The sink appends every chunk and always accepts, so a false result from any step is the
// encoder's own failure. If chunks is given, it receives the number of sink calls.
std::vector<uint8_t> encode(const std::vector<Frame>& frames, size_t* chunks = nullptr) {
  std::vector<uint8_t> bytes;
  size_t sent = 0;
  GifEncoder gif([&](const uint8_t* data, size_t size) {
    bytes.insert(bytes.end(), data, data + size);
    ++sent;
    return true;
  });
  GifEncoder::Palette reversed;
  // Index 0 becomes white and index 15 black. Decoded pixels are compared as indices, so this
  // palette leaves the expected pixels unchanged.
  for (int i = 0; i < 16; ++i) reversed[i] = PALETTE[15 - i];
  EXPECT_TRUE(gif.begin(640, 350, PALETTE));
  for (const Frame& f : frames) {
    EXPECT_TRUE(gif.frame(f.pixels.data(), static_cast<size_t>(f.w), f.left, f.top, f.w, f.h,
                          f.delay, f.local ? &reversed : nullptr));
  }
  EXPECT_TRUE(gif.end());
  if (chunks != nullptr) *chunks = sent;
  return bytes;
}

// Needs at least one frame, since the loop check reads SavedImages[0]. The ASSERT lines guard what
// follows them: a wrong image count or size ends the comparison before anything is indexed or
// compared by length.
void expect_decodes_to(const std::vector<Frame>& frames) {
  const std::vector<uint8_t> bytes = encode(frames);
  Memory memory{&bytes};
  int code = 0;
  GifFileType* gif = DGifOpen(&memory, read_memory, &code);
  ASSERT_NE(gif, nullptr) << GifErrorString(code);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  EXPECT_EQ(gif->SWidth, 640);
  EXPECT_EQ(gif->SHeight, 350);
  ASSERT_NE(gif->SColorMap, nullptr);
  ASSERT_EQ(gif->SColorMap->ColorCount, 16);
  for (int i = 0; i < 16; ++i) {
    const GifColorType c = gif->SColorMap->Colors[i];
    // Packs the three channels back into PALETTE's form: red 0xAA, green 0x55, blue 0 gives
    // 0xAA5500.
    EXPECT_EQ(static_cast<uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue), PALETTE[i]);
  }
  ASSERT_EQ(gif->ImageCount, static_cast<int>(frames.size()));
  for (size_t n = 0; n < frames.size(); ++n) {
    const SavedImage& image = gif->SavedImages[n];
    const Frame& f = frames[n];
    EXPECT_EQ(image.ImageDesc.Left, f.left);
    EXPECT_EQ(image.ImageDesc.Top, f.top);
    ASSERT_EQ(image.ImageDesc.Width, f.w);
    ASSERT_EQ(image.ImageDesc.Height, f.h);
    EXPECT_EQ(image.ImageDesc.ColorMap != nullptr, f.local);
    GraphicsControlBlock gcb{};
    // This fails when a frame has no graphics control block, so each frame must carry its own
    // delay and disposal.
    ASSERT_EQ(DGifSavedExtensionToGCB(gif, static_cast<int>(n), &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, f.delay);
    EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
    EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
    EXPECT_EQ(0, std::memcmp(image.RasterBits, f.pixels.data(), f.pixels.size())) << "frame " << n;
  }
  // Before the first frame (giflib keeps it with that frame): the loop for ever.
  bool loops = false;
  const SavedImage& first = gif->SavedImages[0];
  // The loop count sits in the block after the application name, so the scan stops one short of
  // the end to keep i + 1 in range.
  for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
    const ExtensionBlock& e = first.ExtensionBlocks[i];
    if (e.Function == APPLICATION_EXT_FUNC_CODE && e.ByteCount == 11 &&
        std::memcmp(e.Bytes, "NETSCAPE2.0", 11) == 0) {
      const ExtensionBlock& sub = first.ExtensionBlocks[i + 1];
      // The sub-block is the id 1 followed by a 16-bit count, low byte first; a count of 0 means
      // repeat without end.
      loops = sub.ByteCount == 3 && sub.Bytes[0] == 1 && sub.Bytes[1] == 0 && sub.Bytes[2] == 0;
    }
  }
  EXPECT_TRUE(loops);
  DGifCloseFile(gif, &code);
}

TEST(GifEncoder, DecodesToTheSameFrames) {
  const std::vector<std::vector<Frame>> cases = {
      {make(0, 0, 1, 1, 2, "flat")},         // the smallest image
      {make(0, 0, 640, 350, 3, "noise")},    // a full table, cleared often
      {make(0, 0, 640, 350, 2, "flat")},     // long strings, 12-bit codes
      {make(0, 0, 640, 350, 2, "stripes")},  // every code size in turn
      {make(0, 0, 640, 350, 2, "two"), make(10, 20, 30, 40, 5, "noise", 2),
       make(639, 349, 1, 1, 65535, "flat"), make(100, 0, 3, 350, 2, "stripes")},  // rectangles
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The checks sit in a shared helper, so the trace is what tells which case failed.
    SCOPED_TRACE("case " + std::to_string(i));
    expect_decodes_to(cases[i]);
  }
  // Every size of a small noisy image: each point where the code size grows or the table fills.
  for (int w = 1; w <= 70; w += 3) {
    SCOPED_TRACE("noise " + std::to_string(w) + " square");
    expect_decodes_to({make(0, 0, w, w, 2, "noise", static_cast<unsigned>(w))});
  }
}

TEST(GifEncoder, AFrameInAnotherPaletteHasItsOwn) {
  // The first frame keeps the global palette and the second has its own, so the colour map check
  // is met both absent and present.
  Frame f = make(5, 5, 50, 50, 4, "stripes");
  f.local = true;
  expect_decodes_to({make(0, 0, 640, 350, 2, "flat"), f});
}

TEST(GifEncoder, HandsOverAChunkEachStepAndStopsAtTheFirstRefusal) {
  size_t chunks = 0;
  const auto bytes = encode({make(0, 0, 64, 64, 2, "noise"), make(0, 0, 8, 8, 2, "flat")}, &chunks);
  EXPECT_EQ(chunks, 4u);  // the header, each frame, the trailer
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
  EXPECT_EQ(bytes.back(), 0x3B);

  int calls = 0;
  // The first call gives 1 < 2 and is accepted, the second gives 2 < 2 and is refused: begin()
  // succeeds, frame() fails, and end() must fail without calling the sink again.
  GifEncoder refused([&](const uint8_t*, size_t) { return ++calls < 2; });
  const Frame f = make(0, 0, 4, 4, 2, "flat");
  EXPECT_TRUE(refused.begin(640, 350, PALETTE));
  EXPECT_FALSE(refused.frame(f.pixels.data(), 4, 0, 0, 4, 4, 2));
  EXPECT_FALSE(refused.end());
  EXPECT_EQ(calls, 2);  // nothing more is sent once a chunk was refused
}

}  // namespace
