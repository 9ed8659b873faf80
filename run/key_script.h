// The key script of --keys and --keys-file: whitespace-separated tokens, one
// typed into the keyboard buffer just before each frame's key read. A
// printable character types itself, a name types that key (see pc_keys),
// "ctrl-break" presses the break and "wait:N" types nothing for N frames;
// "#" starts a comment to the end of its line ("hash" types the character).
// The script keeps only its text and reads it a token at a time as the
// frames go, so it takes the memory its text takes. A script from a pipe is
// read as it arrives: each frame takes its token when it is due, waiting for
// it if it has not come, so that the run is the one the same text in a file
// would give; what it has played is let go.
// The text is UTF-8 or ASCII; a byte-order mark at its start is skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/keyboard/keyboard.h"
#include "run/press.h"

namespace run {

struct Wait {
  uint32_t frames;
  friend bool operator==(const Wait&, const Wait&) = default;
};
using ScriptStep = std::variant<pc::Keystroke, BreakKey, Wait>;

// The longest wait:N.
inline constexpr uint32_t MAX_WAIT = 1'000'000'000;

class KeyScript {
 public:
  KeyScript() = default;
  // Checks the whole text; a bad token gives nullopt with `error` naming it and its line.
  static std::optional<KeyScript> parse(std::string text, std::string& error);
  // A script read from `fd` (a pipe) as the frames go; checked a token at a time.
  static KeyScript stream(int fd, std::string name);

  // The frame's step: types its key or presses the break, or waits. False
  // with `error` (naming its line) when a streamed token is bad or cannot be read.
  bool type_next(pc::Keyboard& keyboard, std::string& error);
  bool finished() const { return fd_ < 0 && next_ >= text_.size() && waiting_ == 0; }
  // Whether a step ends the program (a keystroke of character 27, Esc, or
  // the break), so that a run with no other input still ends. A streamed
  // script knows only what has arrived.
  bool can_end_the_program() const { return can_end_; }
  bool streamed() const { return streamed_; }
  // Every step, in order (tests and tools).
  std::vector<ScriptStep> steps() const;

 private:
  explicit KeyScript(std::string text, bool can_end) : text_(std::move(text)), can_end_(can_end) {}
  // The next step at or after `at`, moving `at` past it; nullopt at the end.
  std::optional<ScriptStep> read(size_t& at) const;
  std::optional<ScriptStep> read_counting(size_t& at, size_t& line) const;
  // Streamed: reads until the token at next_ is whole (or the pipe ends); false with `error`.
  bool fill(std::string& error);

  std::string text_;
  size_t next_ = 0;
  uint32_t waiting_ = 0;
  bool can_end_ = false;
  int fd_ = -1;  // the pipe a streamed script still reads; -1 once it has ended
  bool streamed_ = false;
  std::string name_;  // streamed: as errors name it
  bool bom_checked_ = false;
  bool interrupted_ = false;  // streamed: a signal came while waiting for a token  // streamed: a
                              // byte-order mark at the start is skipped
  size_t line_ = 1;           // the line of next_, streamed
  size_t checked_ = 0;        // streamed: text_ up to here is checked UTF-8
};

}  // namespace run
