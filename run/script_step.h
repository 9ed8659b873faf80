// One step of a key script: a keystroke, the break, or a wait of some frames.
// The script (run/key_script.h) and its grammar (run/key_tokens.h) share it.
#pragma once

#include <cstdint>
#include <variant>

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

}  // namespace run
