// PNG writing with libpng.
#include "output/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pc/graphics/page_walk.h"

namespace output {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;

void put_rgb(png_byte* out, uint32_t rgb) {
  out[0] = static_cast<png_byte>(rgb >> 16);
  out[1] = static_cast<png_byte>(rgb >> 8);
  out[2] = static_cast<png_byte>(rgb);
}

}  // namespace

namespace {

// Writes w x h pixels, row by row from `row_of`, with square pixels or a
// page pixel's shape.
template <class RowOf>
bool write_rows(AtomicFile& file, int width, int height, bool square, RowOf&& row_of,
                std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    file.abandon();
    error = file.failure(ENOMEM);
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  if (setjmp(png_jmpbuf(png))) {  // libpng's write failed (a full disk) or ran out of memory
    png_destroy_write_struct(&png, &info);
    error = file.failure(errno);
    file.abandon();
    return false;
  }
  errno = 0;
  png_init_io(png, file.file());
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Pixels per unit across and down: a page pixel is 35 wide for 48 high,
  // so 48 of them across span what 35 do down; a picture as shown is square.
  if (square) {
    png_set_pHYs(png, info, 1, 1, PNG_RESOLUTION_UNKNOWN);
  } else {
    png_set_pHYs(png, info, PAGE_PIXEL_HEIGHT, PAGE_PIXEL_WIDTH, PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    row_of(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file.commit(error);
}

}  // namespace

bool write_png(AtomicFile& file, const PageView& page, std::string& error, Shape shape) {
  if (shape != Shape::page) {
    const std::vector<uint32_t> picture = as_shown(page, SHOWN_WIDTH, SHOWN_HEIGHT);
    return write_png(file, picture.data(), error);
  }
  std::vector<uint8_t> indices(PAGE_WIDTH);
  return write_rows(
      file, PAGE_WIDTH, PAGE_HEIGHT, false,
      [&](int y, png_byte* row) {
        pc::copy_row(page.pixels, y, indices.data());
        for (int x = 0; x < PAGE_WIDTH; ++x) put_rgb(&row[x * 3], (*page.palette)[indices[x] & 15]);
      },
      error);
}

bool write_png(AtomicFile& file, const uint32_t* picture, std::string& error) {
  return write_rows(
      file, SHOWN_WIDTH, SHOWN_HEIGHT, true,
      [&](int y, png_byte* row) {
        const uint32_t* const from = picture + static_cast<size_t>(y) * SHOWN_WIDTH;
        for (int x = 0; x < SHOWN_WIDTH; ++x) put_rgb(&row[x * 3], from[x]);
      },
      error);
}

bool write_png(const std::string& path, const PageView& page, std::string& error, Shape shape) {
  AtomicFile file;
  return file.open(path, error) && write_png(file, page, error, shape);
}

}  // namespace output
