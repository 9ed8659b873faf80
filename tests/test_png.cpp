// The PNG files: every palette colour as it is, the pixels' shape in a pHYs
// chunk, and the picture as shown, at 4:3, with lines of one weight.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "output/png.h"
#include "png_read.h"
#include "scratch_dir.h"

namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;
constexpr uint32_t WHITE = 0xFFFFFF;

class Png : public test::InScratchDir {
 protected:
  std::vector<uint8_t> page = std::vector<uint8_t>(pc::PAGE_BYTES, 0);
  void set(int x, int y, uint8_t colour) {
    page[static_cast<size_t>(pc::pixel_offset(x, y))] = colour;
  }
  test::RgbImage written(output::Shape shape) {
    const std::string path = (dir / "page.png").string();
    std::string error;
    EXPECT_TRUE(output::write_png(path, {page.data(), &pc::DEFAULT_PALETTE}, error, shape))
        << error;
    test::RgbImage image;
    EXPECT_TRUE(test::read_png(path, image, error)) << error;
    return image;
  }
  // The IHDR chunk's bit depth and colour type.
  std::pair<int, int> format() {
    FILE* f = std::fopen((dir / "page.png").c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    const std::pair<int, int> found{png_get_bit_depth(png, info), png_get_color_type(png, info)};
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return found;
  }
  // The pHYs chunk: pixels per unit across and down, and the unit.
  std::vector<unsigned> physical() {
    FILE* f = std::fopen((dir / "page.png").c_str(), "rb");
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_read_info(png, info);
    png_uint_32 x = 0, y = 0;
    int unit = -1;
    std::vector<unsigned> found;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0) found = {x, y, static_cast<unsigned>(unit)};
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return found;
  }
};

// The program draws only black, white and light green, which hide a swapped
// channel: each of the 16 colours, in a band of its own.
TEST_F(Png, EveryPaletteColourIsItsRgb) {
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    for (int x = 0; x < PAGE_WIDTH; ++x) set(x, y, static_cast<uint8_t>(x / 40));
  }
  const test::RgbImage image = written(output::Shape::page);
  ASSERT_EQ(image.width, PAGE_WIDTH);
  ASSERT_EQ(image.height, PAGE_HEIGHT);
  for (int c = 0; c < 16; ++c) {
    for (const int y : {0, 175, PAGE_HEIGHT - 1}) {
      EXPECT_EQ(image.at(c * 40 + 20, y), pc::DEFAULT_PALETTE[c]) << "colour " << c << " row " << y;
    }
  }
  // 640 x 350 shown at 4:3: 48 pixels across span what 35 do down.
  EXPECT_EQ(physical(), (std::vector<unsigned>{48, 35, PNG_RESOLUTION_UNKNOWN}));
}

// As shown: 640 x 480 with square pixels. Each page column is one column;
// each 1-pixel row, wherever it lies, comes out with about the same weight
// (the sum down its blend), where nearest neighbour would give 1 or 2 rows.
TEST_F(Png, AsShownLinesKeepOneWeight) {
  for (int x = 0; x < PAGE_WIDTH; ++x) set(x, 0, 15);
  for (int y = 5; y < PAGE_HEIGHT - 5; y += 7) {
    for (int x = 0; x < PAGE_WIDTH; ++x) set(x, y, 15);
  }
  for (int y = 0; y < PAGE_HEIGHT; ++y) set(100, y, 10);
  const test::RgbImage image = written(output::Shape::shown);
  ASSERT_EQ(image.width, output::SHOWN_WIDTH);
  ASSERT_EQ(image.height, output::SHOWN_HEIGHT);
  EXPECT_EQ(physical(), (std::vector<unsigned>{1, 1, PNG_RESOLUTION_UNKNOWN}));
  // Column 100 is light green top to bottom, its neighbours black but where
  // a white row crosses.
  for (int y = 0; y < image.height; ++y) {
    const uint32_t c = image.at(100, y);
    EXPECT_TRUE((c >> 8 & 0xFF) == 0xFF && (c >> 16) == (c & 0xFF) && (c & 0xFF) >= 0x55) << y;
    EXPECT_EQ(image.at(99, y) & 0xFF00, image.at(99, y) >> 16 << 8) << "grey or black at " << y;
  }
  // The white rows: the weight of each, in 255ths of a row, along column 300.
  std::vector<int> weights;
  int sum = 0;
  for (int y = 0; y < image.height; ++y) {
    const int v = static_cast<int>(image.at(300, y) & 0xFF);
    sum += v;
    if (v == 0 && sum > 0) {
      weights.push_back(sum);
      sum = 0;
    }
  }
  ASSERT_EQ(weights.size(), 1 + (PAGE_HEIGHT - 10 + 6) / 7);
  const auto [least, most] = std::minmax_element(weights.begin() + 1, weights.end());
  EXPECT_GT(*least * 100, *most * 80) << *least << " to " << *most;
  EXPECT_GT(*least, 255) << "a row comes out wider than one pixel";
  EXPECT_EQ(image.at(300, 0), WHITE) << "the top row, at the edge, is whole";
}

// A palette of the colours a page uses, at as few bits a pixel as hold them,
// each pixel read back as it was: the colours scattered over the page, in
// every strip and at its last row, in an order unlike the palette's.
TEST_F(Png, ThePaletteHoldsTheColoursUsedAtTheFewestBits) {
  const struct {
    std::vector<uint8_t> colours;
    int bits;
  } cases[] = {
      {{0}, 1},
      {{10}, 1},
      {{0, 15}, 1},
      {{15, 0, 10}, 2},
      {{3, 0, 10, 15}, 2},
      {{0, 10, 15, 9, 1}, 4},
      {{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}, 4},
  };
  for (const auto& c : cases) {
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
      for (int x = 0; x < PAGE_WIDTH; ++x) {
        set(x, y, c.colours[static_cast<size_t>(x * 7 + y * 3) % c.colours.size()]);
      }
    }
    const test::RgbImage image = written(output::Shape::page);
    EXPECT_EQ(format(), std::make_pair(c.bits, PNG_COLOR_TYPE_PALETTE)) << c.colours.size();
    int wrong = 0;
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
      for (int x = 0; x < PAGE_WIDTH; ++x) {
        const uint8_t want = c.colours[static_cast<size_t>(x * 7 + y * 3) % c.colours.size()];
        wrong += image.at(x, y) != pc::DEFAULT_PALETTE[want];
      }
    }
    EXPECT_EQ(wrong, 0) << c.colours.size() << " colours";
  }
}

// As shown, a page of the program's lines has few colours and is a palette;
// one whose blends make more than 256 is 24-bit RGB. Both read back as the
// picture as shown is, pixel for pixel.
TEST_F(Png, AsShownIsAPaletteWhereItFitsElseRgb) {
  for (const bool busy : {false, true}) {
    std::fill(page.begin(), page.end(), uint8_t{0});
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
      for (int x = 0; x < PAGE_WIDTH; ++x) {
        if (busy) set(x, y, static_cast<uint8_t>((x * 13 + y * 7 + x * y) % 16));
      }
      set(y, y, 10);
      set(320, y, 15);
    }
    const test::RgbImage image = written(output::Shape::shown);
    EXPECT_EQ(format().second, busy ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(image.pixels, output::as_shown({page.data(), &pc::DEFAULT_PALETTE},
                                             output::SHOWN_WIDTH, output::SHOWN_HEIGHT))
        << (busy ? "RGB" : "palette");
  }
}

}  // namespace
