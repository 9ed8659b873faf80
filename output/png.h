// PNG files of a page: 640 x 350, one pixel per screen pixel, in the palette's RGB.
#pragma once

#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "pc/graphics/page.h"

namespace output {

using pc::PageView;

// Writes the page; false with `error` set when the file cannot be written.
bool write_png(const std::string& path, const PageView& page, std::string& error);
// Writes the page into a file made (and checked) beforehand, and puts it in place.
bool write_png(AtomicFile& file, const PageView& page, std::string& error);

}  // namespace output
