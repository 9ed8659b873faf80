// What takes a log of the keys a run read, for an exact replay: every
// keystroke READKEY took and the frame it took it in, the break when it
// ended the program, and how a run ended without a key (the frame limit, a
// closed display). Writing it is output/'s business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine/keyboard.h"

namespace machine {

class KeyLog {
 public:
  virtual ~KeyLog() = default;
  // Before the first frame; false with `error` to stop the run.
  virtual bool start(std::string& error) = 0;
  // A keystroke read in frame `frame`, or the break (nullopt) that ended the program there.
  virtual void read(uint64_t frame, std::optional<Keystroke> key) = 0;
  // The run ended after frame `frame` without reading a key.
  virtual void ended(uint64_t frame, bool by_frame_limit) = 0;
  // Closes the log; false with `error` when something could not be written.
  virtual bool finish(std::string& error) = 0;
};

}  // namespace machine
