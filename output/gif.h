// An animated GIF of a run (made by output/gif_encoder.h), in the page's own palette, so that every
// kept frame is the exact visual page. It plays at the run's speed: a frame is kept when it starts
// at least 2 cs (the shortest delay browsers honour) after the last kept one, each with the delay
// that keeps the total on time; the last shown page is always the last frame, and it loops. Each
// frame stores only the rectangle that changed. Two pages of memory, however
// long the run.
#pragma once

#include <memory>
#include <string>

#include "output/gif_encoder.h"
#include "run/recorder.h"

namespace output {

// At the run's rate; an unpaced run records at 70 Hz.
std::unique_ptr<run::Recorder> make_gif(std::string path);
// The same GIF into `sink` as it is made (a page's download); `name` is what messages call it.
std::unique_ptr<run::Recorder> make_gif(ByteSink sink, std::string name);

}  // namespace output
