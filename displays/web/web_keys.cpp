// Browser key events to PC keystrokes.
#include "displays/web/web_keys.h"

#include <array>
#include <utility>

#include "pc/keyboard/pc_keys.h"

namespace displays::web_keys {
namespace {

namespace keys = pc::keys;

// Keys without a character of their own, by KeyboardEvent.key.
constexpr std::array<std::pair<std::string_view, Keystroke>, 14> NAMED = {{
    {"Escape", keys::ESC},
    {"Enter", keys::ENTER},
    {"Tab", keys::TAB},
    {"Backspace", keys::BACKSPACE},
    {"ArrowUp", keys::UP},
    {"ArrowDown", keys::DOWN},
    {"ArrowLeft", keys::LEFT},
    {"ArrowRight", keys::RIGHT},
    {"Home", keys::HOME},
    {"End", keys::END},
    {"PageUp", keys::PGUP},
    {"PageDown", keys::PGDN},
    {"Insert", keys::INS},
    {"Delete", keys::DEL},
}};

constexpr Translation NOTHING{Action::NONE, {0, 0}, true};

Translation typed(Keystroke key, bool browser_too = false) {
  return {Action::KEY, key, browser_too};
}

// "F1" to "F12": the number, else 0.
int function_number(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F' || key[1] == '0') return 0;
  int n = 0;
  for (const char c : key.substr(1)) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= 12 ? n : 0;
}

}  // namespace

Translation key_down(std::string_view key, std::string_view code, unsigned modifiers) {
  if ((modifiers & CTRL) != 0 && (key == "Pause" || key == "Cancel" || code == "Pause")) {
    return {Action::BREAK, {0, 0}, false};
  }
  if ((modifiers & (ALT | META)) != 0) return NOTHING;  // the browser's and the desktop's
  if ((modifiers & CTRL) != 0) {
    // Ctrl+B: the break where the keyboard has no Pause (most laptops, a Mac's).
    if (key == "b" || key == "B") return {Action::BREAK, {0, 0}, false};
    return key == "c" || key == "C" ? typed(keys::CTRL_C) : NOTHING;
  }
  for (const auto& [name, stroke] : NAMED) {
    if (key == name) return typed(stroke);
  }
  if (const int n = function_number(key); n != 0) {
    // The function keys stay the browser's too (help, reload, full screen, its tools).
    return typed(keys::function_key(n), true);
  }
  // A printable ASCII character types itself, on any layout and from the keypad.
  if (key.size() == 1) {
    if (const auto k = keys::of_character(key[0])) return typed(*k);
  }
  return NOTHING;
}

}  // namespace displays::web_keys
