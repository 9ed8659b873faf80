// What a person (or a key script) presses: a keystroke for the keyboard
// buffer, or the break.
#pragma once

#include <variant>

#include "pc/keyboard/keyboard.h"

namespace run {

struct BreakKey {
  friend bool operator==(const BreakKey&, const BreakKey&) = default;
};
using Press = std::variant<pc::Keystroke, BreakKey>;

// Types the press into the keyboard buffer (the break: raises its flag).
inline void press(pc::Keyboard& keyboard, const Press& p) {
  if (const auto* key = std::get_if<pc::Keystroke>(&p)) {
    keyboard.type(*key);
  } else {
    keyboard.press_break();
  }
}

}  // namespace run
