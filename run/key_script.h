// The key script of --keys and --keys-file: whitespace-separated tokens, one
// typed into the keyboard buffer just before each frame's key read. A
// printable character types itself, a name types that key (see pc_keys),
// "ctrl-break" presses the break and "wait:N" types nothing for N frames;
// "#" starts a comment to the end of its line ("hash" types the character).
// The script keeps only its text and reads it a token at a time as the
// frames go, so it takes the memory its text takes. A script from a pipe is
// read as it arrives: each frame takes its token when it is due, waiting for
// it if it has not come, so that the run is the one the same text in a file
// would give; what it has played is let go, and a frame reads at most
// MAX_READ_PER_FRAME bytes (spaces and comments that never end, or endless
// wait:0, type nothing more in it, and the frames and the break go on).
// The text is UTF-8 or ASCII; a byte-order mark at its start is skipped.
// The whole text's parser is run/key_script.cpp, the pipe's reader
// run/key_stream.cpp; their grammar is run/key_tokens.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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

// The reading end of a streamed script's pipe, closed when it ends or the
// script goes (standard input is left open).
class ScriptPipe {
 public:
  ScriptPipe() = default;
  explicit ScriptPipe(int fd) : fd_(fd) {}
  ScriptPipe(ScriptPipe&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  ScriptPipe& operator=(ScriptPipe&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~ScriptPipe() { close(); }
  int get() const { return fd_; }  // -1 once closed
  void close();

 private:
  int fd_ = -1;
};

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
  bool finished() const { return pipe_.get() < 0 && next_ >= text_.size() && waiting_ == 0; }
  // Whether a step ends the program (a keystroke of character 27, Esc, or
  // the break), so that a run with no other input still ends. A streamed
  // script knows only what has arrived.
  bool can_end_the_program() const { return can_end_; }
  bool streamed() const { return streamed_; }
  // Streamed: the script as a message names it (its path, or standard input).
  std::string name() const { return name_ == "-" ? "on standard input" : name_; }
  // Streamed: called about every WAITER_MS milliseconds while the next
  // token has not come (the host polls the display there, so that a close
  // or the break acts at once); true ends the wait, and that frame types nothing.
  using Waiter = std::function<bool()>;
  static constexpr int WAITER_MS = 20;
  // Streamed: the most one frame reads.
  static constexpr size_t MAX_READ_PER_FRAME = 64 * 1024;
  void while_waiting(Waiter waiter);
  // Every step, in order (tests and tools).
  std::vector<ScriptStep> steps() const;

 private:
  explicit KeyScript(std::string text, bool can_end) : text_(std::move(text)), can_end_(can_end) {}
  // The next step at or after `at`, moving `at` past it; nullopt at the end.
  std::optional<ScriptStep> read(size_t& at) const;
  std::optional<ScriptStep> read_counting(size_t& at, size_t& line) const;
  // Streamed: reads until the token at next_ is whole (or the pipe ends); false with `error`.
  bool fill(std::string& error);

  // Streamed: waits for the pipe to have bytes or to end; false when the
  // wait was broken off (a signal, or the waiter).
  bool wait_for_bytes();

  std::string text_;          // the text; streamed, from about the token being read
  size_t next_ = 0;           // where the next token is looked for
  uint32_t waiting_ = 0;      // the frames wait:N still has to wait
  bool can_end_ = false;      // a step ends the program (streamed: one that has arrived)
  ScriptPipe pipe_;           // streamed: the pipe still read, until it has ended
  bool streamed_ = false;     // read from a pipe as the frames go
  std::string name_;          // streamed: as errors name it
  bool bom_checked_ = false;  // streamed: a byte-order mark at the start was looked for
  bool interrupted_ = false;  // streamed: this frame types nothing (the wait broken off, or
                              // the frame's bytes read without a whole token)
  bool in_comment_ = false;   // streamed: next_ is inside a comment
  size_t read_in_frame_ = 0;  // streamed: bytes read in this frame's step
  size_t line_ = 1;           // streamed: the line of next_
  size_t checked_ = 0;        // streamed: text_ up to here is checked UTF-8
  Waiter waiter_;             // streamed: called while a token is waited for
};

}  // namespace run
