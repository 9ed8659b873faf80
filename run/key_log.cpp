#include "run/key_log.h"

#include <algorithm>

#include "pc/keyboard/pc_keys.h"

namespace run {

std::string KeyLog::header(const std::string& file) {
  return "# ondrivex keys, one read a frame: replay with --keys-file " + file;
}

std::string KeyLog::key(uint64_t frame, std::optional<pc::Keystroke> key) {
  return token(frame, key ? pc::keys::token_of(*key) : "ctrl-break");
}

std::vector<std::string> KeyLog::end(uint64_t frame, End end) {
  const char* why = end == End::FRAME_LIMIT ? "the run ended with --frames"
                    : end == End::CLOSED    ? "the window was closed"
                    : end == End::LOST      ? "the display was lost"
                    : end == End::FAILED    ? "an output failed"
                                            : nullptr;
  if (why == nullptr) return {};
  // A key read in this frame already: the replay ends in the next one.
  frame = std::max(frame, last_frame_ + 1);
  std::vector<std::string> lines{std::string("# ") + why + " after frame " + std::to_string(frame) +
                                 "; this esc ends the replay there"};
  lines.push_back(token(frame, "esc"));
  return lines;
}

// A token read in frame `frame`, after the waits since the last one.
std::string KeyLog::token(uint64_t frame, const std::string& text) {
  const uint64_t waits = frame - last_frame_ - 1;
  last_frame_ = frame;
  return waits > 0 ? "wait:" + std::to_string(waits) + " " + text : text;
}

}  // namespace run
