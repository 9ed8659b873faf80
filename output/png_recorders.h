// The files a run can leave: a screenshot of the last page, and a recording
// of every shown page as numbered PNG files in a folder.
#pragma once

#include <memory>
#include <string>

#include "output/as_shown.h"
#include "run/recorder.h"

namespace output {

// The visual page at the end of the run, as a PNG of the exact page (640 x
// 350) or as shown (640 x 480), with the beam or not.
std::unique_ptr<run::Recorder> make_screenshot(std::string path, Look look = Shape::page);
// Every shown page as DIR/frame-NNNNNN.png; the folder is made if missing.
std::unique_ptr<run::Recorder> make_png_frames(std::string dir, Look look = Shape::page);

}  // namespace output
