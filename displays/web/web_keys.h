// The page's key translation: a browser key event (its key, its code and the
// modifiers held) to the keystroke the PC keyboard BIOS delivered. The page's
// script only hands the events over; what a key types is decided here.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/keyboard/keyboard.h"

namespace displays::web_keys {

using pc::Keystroke;

// The modifiers held, as bits (the order of the browser's DevTools protocol).
enum Modifier : unsigned { ALT = 1, CTRL = 2, META = 4, SHIFT = 8 };

enum class Action : uint8_t {
  NONE,   // not a key of the PC's: the browser has it
  KEY,    // type the keystroke
  BREAK,  // Ctrl+Pause (Ctrl+Break)
};

struct Translation {
  Action action;
  Keystroke key;
  // Whether the browser should also act on the key as it would (the
  // function keys: F5 reloads, F11 goes full screen...); otherwise a key the
  // program takes does not scroll or act on the page.
  bool browser_too;
};

// A key press (or its repeat): `key` and `code` as the event's KeyboardEvent.key and .code.
Translation key_down(std::string_view key, std::string_view code, unsigned modifiers);

}  // namespace displays::web_keys
