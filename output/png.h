// PNG files of a page: the exact page (640 x 350, one pixel per screen pixel,
// in the palette's RGB) or the page as shown (output/as_shown.h). Each says
// its pixels' shape (a pHYs chunk), so that a viewer that honours it shows
// the exact page at 4:3 too.
#pragma once

#include <string>
#include <vector>

#include "output/as_shown.h"
#include "output/atomic_file.h"
#include "pc/graphics/page.h"

namespace output {

using pc::PageView;

// Writes the page; false with `error` set when the file cannot be written.
bool write_png(const std::string& path, const PageView& page, std::string& error,
               Shape shape = Shape::page);
// Writes the page into a file made (and checked) beforehand, and puts it in place.
bool write_png(AtomicFile& file, const PageView& page, std::string& error,
               Shape shape = Shape::page);
// Writes a picture as shown, SHOWN_WIDTH x SHOWN_HEIGHT pixels of 0xRRGGBB
// (the high byte ignored), into a file made beforehand.
bool write_png(AtomicFile& file, const uint32_t* picture, std::string& error);

}  // namespace output
