// What takes a run besides the display: a screenshot of the last page, every
// page as PNG files or a GIF, a log of the keys read, the pictures the user
// asks for (F12). Files are output/'s business; the run only says when, and
// every recorder fails the same way: false with the reason, and the run ends
// with 74 (all but a picture asked for, which only says why).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/graphics/page.h"
#include "pc/keyboard/keyboard.h"
#include "run/beam.h"

namespace run {

// How a run ended, as its recorders are told at the end.
enum class End {
  PROGRAM,       // the program ended itself (Esc), or halted (no coprocessor)
  FRAME_LIMIT,   // --frames N
  CLOSED,        // the user closed the display
  LOST,          // the display went away under the run (its X server ended)
  BREAK,         // the break ended the program at a key read
  FAILED,        // an output or the display failed
  SCRIPT_ENDED,  // a streamed key script ended without esc, and nothing else could end the run
  SCRIPT_BAD,    // a streamed key script had a bad token or could not be read on
};

// What a recorder knows of the run before its first frame.
struct RunInfo {
  double retrace_hz = 70.0;    // the pages' rate; 0: unpaced
  const Beam* beam = nullptr;  // the path of each frame's page, for a recorder of the sound
};

class Recorder {
 public:
  virtual ~Recorder() = default;
  // Before the first frame; false with `error` to stop the run before it starts.
  virtual bool start(const RunInfo& run, std::string& error) = 0;
  // Once every recorder has started, before the first frame: a file written
  // live (the key log) takes its place now. A run whose start fails is
  // never finished: its recorders are destroyed, leaving earlier files as
  // they were.
  virtual bool begin(std::string& error) {
    (void)error;
    return true;
  }
  // Every shown page, numbered from 1.
  virtual bool frame(const pc::PageView& page, uint64_t number, std::string& error) {
    (void)page, (void)number, (void)error;
    return true;
  }
  // A keystroke READKEY took in frame `frame`, or the break (nullopt) that ended the program there.
  virtual bool key(uint64_t frame, std::optional<pc::Keystroke> key, std::string& error) {
    (void)frame, (void)key, (void)error;
    return true;
  }
  // A picture of the page the user asked for: true when this recorder takes
  // such pictures, with `notice` the file it went to or why it could not be
  // written. A failed picture does not end the run.
  virtual bool picture(const pc::PageView& page, std::string& notice) {
    (void)page, (void)notice;
    return false;
  }
  // The end, however the run ended: the visual page, the frames shown and why it ended.
  virtual bool finish(const pc::PageView& last, uint64_t frames, End end, std::string& error) = 0;
};

}  // namespace run
