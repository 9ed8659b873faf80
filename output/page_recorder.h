// The page's recorder: what a page keeps of its run besides the picture.
// Its key log, line by line, for window.ondrivex.keyLog() and the share link;
// and while the page's Record is on, a GIF made by the recorder of
// --as-shown --record FILE.gif (the picture as shown, 640 x 480), its bytes
// handed to the page as they come.
#pragma once

#include <memory>

#include "run/recorder.h"

namespace output {

std::unique_ptr<run::Recorder> make_page_recorder();

}  // namespace output
