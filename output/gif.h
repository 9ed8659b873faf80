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

#include <cstdint>
#include <memory>
#include <string>

#include "output/as_shown.h"
#include "output/gif_encoder.h"
#include "run/recorder.h"

namespace output {

// The file a GIF is written into, whole or not at all (a native build's:
// output/gif_file.cpp; a page writes no files).
class GifFile {
 public:
  virtual ~GifFile() = default;
  virtual bool open(std::string& error) = 0;
  virtual bool opened() const = 0;
  virtual bool write(const uint8_t* data, size_t size) = 0;
  // `byte` at `at`, past what is written, where the file can seek (the
  // trailer, which the next frame overwrites).
  virtual bool put_ahead(uint64_t at, uint8_t byte) = 0;
  virtual bool commit(std::string& error) = 0;
  virtual void abandon() = 0;
  // The error for a write that failed with `error` (an errno).
  virtual std::string failure(int error) const = 0;
};

// At the run's rate; an unpaced run records at 70 Hz. Into the file at
// `path` (output/gif_file.cpp), or into `file`.
std::unique_ptr<run::Recorder> make_gif(std::string path, Look look = Shape::page);
std::unique_ptr<run::Recorder> make_gif(std::unique_ptr<GifFile> file, Look look);
// The same GIF into `sink` as it is made (a page's download); `name` is what messages call it.
std::unique_ptr<run::Recorder> make_gif(ByteSink sink, std::string name, Look look = Shape::page);

}  // namespace output
