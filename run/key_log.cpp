// The key log's lines.
#include "run/key_log.h"

#include <algorithm>
#include <cctype>

#include "pc/keyboard/pc_keys.h"
#include "run/key_tokens.h"

namespace run {

namespace {

// A file name as a shell takes it back: as it is when it holds only safe
// characters, else in single quotes, or as $'...' with escapes when it holds
// control characters, so that it never ends the comment's line.
std::string shell_word(const std::string& name) {
  const auto safe = [](unsigned char c) {
    return std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '+' ||
           c == ',' || c == ':' || c == '@' || c >= 0x80;
  };
  const auto control = [](unsigned char c) { return c < ' ' || c == 127; };
  if (!name.empty() && std::all_of(name.begin(), name.end(), safe)) return name;
  if (std::none_of(name.begin(), name.end(), control)) {
    std::string out = "'";
    for (const char c : name) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  std::string out = "$'";
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (control(u)) {
      out += "\\x" + tokens::hex(u, 2);
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

std::string KeyLog::header(const std::string& file) {
  return "# ondrivex keys, one read a frame: replay with --keys-file " + shell_word(file);
}

std::string KeyLog::key(uint64_t frame, std::optional<pc::Keystroke> key) {
  return token(frame, key ? pc::keys::token_of(*key) : "ctrl-break");
}

std::vector<std::string> KeyLog::end(uint64_t frame, End end) {
  const char* why = end == End::FRAME_LIMIT    ? "the run ended with --frames"
                    : end == End::CLOSED       ? "the window was closed"
                    : end == End::LOST         ? "the display was lost"
                    : end == End::FAILED       ? "an output failed"
                    : end == End::SCRIPT_ENDED ? "the key script ended without esc"
                    : end == End::SCRIPT_BAD ? "the key script had a bad token or could not be read"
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
