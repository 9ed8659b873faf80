// Browser key events to PC keystrokes.
#include "displays/web/web_keys.h"

#include <array>
#include <optional>
#include <string>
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

// "F1" to "F12": the key table's "f1" to "f12".
std::optional<Keystroke> function_key(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return std::nullopt;
  return keys::by_name("f" + std::string(key.substr(1)));
}

// The letter a Ctrl+letter names (0 for a), by its character, else by the
// key's place (KeyA to KeyZ, on a layout without Latin letters); -1 for none.
int ctrl_letter_index(std::string_view key, std::string_view code) {
  if (key.size() == 1 && (key[0] | 0x20) >= 'a' && (key[0] | 0x20) <= 'z')
    return (key[0] | 0x20) - 'a';
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return code[3] - 'A';
  }
  return -1;
}

}  // namespace

Translation key_down(std::string_view key, std::string_view code, unsigned modifiers) {
  if ((modifiers & CTRL) != 0 && (key == "Pause" || key == "Cancel" || code == "Pause")) {
    return {Action::BREAK, {0, 0}, false};
  }
  if ((modifiers & (ALT | META)) != 0) return NOTHING;  // the browser's and the desktop's
  if ((modifiers & CTRL) != 0) {
    // Ctrl+B: the break where the keyboard has no Pause (most laptops, a
    // Mac's). Ctrl + another letter: its control character, as in the window
    // and the terminal. The browser keeps its shortcuts, all but Ctrl+C's copy.
    const int n = ctrl_letter_index(key, code);
    if (n == 'b' - 'a') return {Action::BREAK, {0, 0}, false};
    if (n < 0) return NOTHING;
    return typed(keys::ctrl_letter(n), keys::ctrl_letter(n) != keys::CTRL_C);
  }
  for (const auto& [name, stroke] : NAMED) {
    if (key == name) return typed(stroke);
  }
  if (const auto f = function_key(key)) {
    // The function keys stay the browser's too (help, reload, full screen, its tools).
    return typed(*f, true);
  }
  // A printable ASCII character types itself, on any layout and from the keypad.
  if (key.size() == 1) {
    if (const auto k = keys::of_character(key[0])) return typed(*k);
  }
  return NOTHING;
}

}  // namespace displays::web_keys
