// The key script of --keys and --keys-file: whitespace-separated tokens, one
// typed into the keyboard buffer just before each frame's key read. A
// printable character types itself, a name types that key (see pc_keys),
// "ctrl-break" presses the break and "wait:N" types nothing for N frames;
// "#" starts a comment to the end of its line ("hash" types the character).
// The script keeps only its text and reads it a token at a time as the
// frames go, so it takes the memory its text takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/keyboard/keyboard.h"

namespace run {

struct BreakKey {
  friend bool operator==(const BreakKey&, const BreakKey&) = default;
};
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

  // The frame's step: types its key or presses the break, or waits.
  void type_next(pc::Keyboard& keyboard);
  bool finished() const { return next_ >= text_.size() && waiting_ == 0; }
  // Whether a step ends the program (Esc or the break), so that a run with
  // no other input still ends.
  bool can_end_the_program() const { return can_end_; }
  // Every step, in order (tests and tools).
  std::vector<ScriptStep> steps() const;

 private:
  explicit KeyScript(std::string text, bool can_end) : text_(std::move(text)), can_end_(can_end) {}
  // The next step at or after `at`, moving `at` past it; nullopt at the end.
  std::optional<ScriptStep> read(size_t& at) const;

  std::string text_;
  size_t next_ = 0;
  uint32_t waiting_ = 0;
  bool can_end_ = false;
};

}  // namespace run
