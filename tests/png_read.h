// PNG files read back, for the tests and tools that compare pictures.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace test {

// An RGB image: 0xRRGGBB, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // The caller keeps x and y inside the image; with a width of 640, (2, 1) is element 642.
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// On failure returns false with the reason in `error`; `image` is written only once the whole file
// has decoded.
inline bool read_png(const std::string& path, RgbImage& image, std::string& error) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) {
    error = "cannot read " + path + ": " + img.message;
    return false;
  }
  // Set before the buffer is sized, since PNG_IMAGE_SIZE depends on the format.
  img.format = PNG_FORMAT_RGB;
  std::vector<png_byte> bytes(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, bytes.data(), 0, nullptr)) {
    error = "cannot read " + path + ": " + img.message;
    png_image_free(&img);
    return false;
  }
  image.width = static_cast<int>(img.width);
  image.height = static_cast<int>(img.height);
  image.pixels.resize(static_cast<size_t>(image.width) * image.height);
  // Row stride 0 above packs the rows without padding, so pixel i starts at byte 3i: 0x55, 0xFF,
  // 0x55 becomes 0x55FF55.
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    image.pixels[i] =
        (uint32_t{bytes[i * 3]} << 16) | (uint32_t{bytes[i * 3 + 1]} << 8) | bytes[i * 3 + 2];
  }
  return true;
}

}  // namespace test
