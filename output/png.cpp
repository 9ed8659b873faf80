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

}  // namespace

bool write_png(AtomicFile& file, const PageView& page, std::string& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    file.abandon();
    error = file.failure(ENOMEM);
    return false;
  }
  std::vector<png_byte> row(PAGE_WIDTH * 3);
  std::vector<uint8_t> indices(PAGE_WIDTH);
  if (setjmp(png_jmpbuf(png))) {  // libpng's write failed (a full disk) or ran out of memory
    png_destroy_write_struct(&png, &info);
    error = file.failure(errno);
    file.abandon();
    return false;
  }
  errno = 0;
  png_init_io(png, file.file());
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, PAGE_WIDTH, PAGE_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < PAGE_HEIGHT; ++y) {
    pc::copy_row(page.pixels, y, indices.data());
    for (int x = 0; x < PAGE_WIDTH; ++x) {
      const uint32_t rgb = (*page.palette)[indices[x] & 15];
      row[x * 3 + 0] = static_cast<png_byte>(rgb >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(rgb);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return file.commit(error);
}

bool write_png(const std::string& path, const PageView& page, std::string& error) {
  AtomicFile file;
  return file.open(path, error) && write_png(file, page, error);
}

}  // namespace output
