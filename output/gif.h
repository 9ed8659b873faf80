// An animated GIF of a run (made by output/gif_encoder.h), in the page's own palette, so that every
// kept frame is the exact visual page. It plays at the run's speed: a frame is kept when it starts
// at least 2 cs (the shortest delay browsers honour) after the last kept one, each with the delay
// that keeps the total on time; the last shown page is always the last frame, and it loops. Each
// frame stores only the rectangle that changed. Two pages of memory, however
// long the run.
//
// As shown (output/as_shown.h), 640 x 480: the page's columns as they are,
// each row of the picture a blend of two page rows, in a palette of 256: each
// of the page's 16 colours at 16 levels over colour 0 (the background). A
// blend of two colours other than the background, where a trace meets a line,
// takes the heavier one. With the beam (output/beam_frames.h), the picture
// of every kept frame in 16 greys and 240 shades of the phosphor.
#pragma once

#include <memory>
#include <string>

#include "output/as_shown.h"
#include "output/gif_encoder.h"
#include "run/recorder.h"

namespace output {

// At the run's rate; an unpaced run records at 70 Hz.
std::unique_ptr<run::Recorder> make_gif(std::string path, Look look = Shape::page);
// The same GIF into `sink` as it is made (a page's download); `name` is what messages call it.
std::unique_ptr<run::Recorder> make_gif(ByteSink sink, std::string name, Look look = Shape::page);

}  // namespace output
