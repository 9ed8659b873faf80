// The window's key translation: SDL's key and text events to the keystrokes
// the PC keyboard BIOS delivered. Keys without a character (arrows, F-keys,
// the keypad's arrows with Num Lock off) and control characters come from key
// presses; every character comes from text input, so "+ - * / 0 ." work on
// every layout and from the keypad. No press gives both.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "pc/keyboard/keyboard.h"

namespace displays::window_keys {

using pc::Keystroke;

enum class Action : uint8_t {
  NONE,               // wait for the text input of this press, or ignore it
  KEY,                // type the keystroke
  BREAK,              // Ctrl+Pause (Ctrl+Break)
  TOGGLE_FULLSCREEN,  // Alt+Enter
};

struct Translation {
  Action action;
  Keystroke key;
};

// A key press (or its desktop repeat).
Translation key_down(SDL_Keycode key, SDL_Scancode scancode, uint16_t mod);

// The keystrokes of a text input event: its printable ASCII characters.
std::vector<Keystroke> text_input(std::string_view utf8);

}  // namespace displays::window_keys
