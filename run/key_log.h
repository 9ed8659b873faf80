// The text of a key log: a key script that replays a run exactly. Each key
// read becomes a token typed just before its frame's read, with wait:N for
// the frames between: one token a frame is all a replay needs, since the
// program reads one key a frame. An end without a key read (the frame limit,
// a closed or lost display, a failed output) becomes the Esc that ends a
// replay there.
// The lines only: where they go (a file, a page) is the caller's business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pc/keyboard/keyboard.h"
#include "run/recorder.h"

namespace run {

class KeyLog {
 public:
  // The first line: how to replay the log, kept as `file`.
  static std::string header(const std::string& file);
  // The line of a keystroke read in frame `frame` (from 1), or of the break (nullopt).
  std::string key(uint64_t frame, std::optional<pc::Keystroke> key);
  // The lines that end the log of a run that ended in frame `frame`.
  std::vector<std::string> end(uint64_t frame, End end);

 private:
  std::string token(uint64_t frame, const std::string& text);

  uint64_t last_frame_ = 0;
};

}  // namespace run
