// The key script of --keys: whitespace-separated tokens, one typed into the
// keyboard buffer just before each frame's key read. A printable character
// types itself, a name types that key (see pc_keys), "ctrl-break" presses the
// break and "wait:N" types nothing for N frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/keyboard.h"

namespace machine {

struct BreakKey {
  friend bool operator==(const BreakKey&, const BreakKey&) = default;
};
struct Wait {
  uint32_t frames;
  friend bool operator==(const Wait&, const Wait&) = default;
};
using ScriptStep = std::variant<Keystroke, BreakKey, Wait>;

// Parses a script; on a bad token returns false with `error` naming it.
bool parse_key_script(std::string_view text, std::vector<ScriptStep>& steps, std::string& error);

// Plays a parsed script one frame at a time.
class KeyScript {
 public:
  KeyScript() = default;
  explicit KeyScript(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}
  // The frame's step: types its key or presses the break, or waits.
  void type_next(Keyboard& keyboard);
  bool finished() const { return next_ >= steps_.size() && waiting_ == 0; }

 private:
  std::vector<ScriptStep> steps_;
  size_t next_ = 0;
  uint32_t waiting_ = 0;
};

}  // namespace machine
