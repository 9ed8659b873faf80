#include "run/key_log.h"

#include "pc/keyboard/pc_keys.h"

namespace run {

std::string KeyLog::header(const std::string& file) {
  return "# ondrivex keys, one read a frame: replay with --keys-file " + file;
}

std::string KeyLog::key(uint64_t frame, std::optional<pc::Keystroke> key) {
  return token(frame, key ? pc::keys::token_of(*key) : "ctrl-break");
}

std::vector<std::string> KeyLog::end(uint64_t frame, End end) {
  if (end != End::FRAME_LIMIT && end != End::CLOSED) return {};
  return {end == End::FRAME_LIMIT
              ? "# the run ended with --frames " + std::to_string(frame) +
                    "; this esc ends the replay in the same frame"
              : "# the window was closed; this esc ends the replay in the same frame",
          token(frame, "esc")};
}

// A token read in frame `frame`, after the waits since the last one.
std::string KeyLog::token(uint64_t frame, const std::string& text) {
  const uint64_t waits = frame - last_frame_ - 1;
  last_frame_ = frame;
  return waits > 0 ? "wait:" + std::to_string(waits) + " " + text : text;
}

}  // namespace run
