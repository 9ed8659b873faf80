// Key names to keystrokes.
#include "pc/keyboard/pc_keys.h"

namespace pc::keys {

namespace {

constexpr NamedKey NAMED[] = {
    {"esc", ESC},     {"enter", ENTER}, {"tab", TAB},   {"backspace", BACKSPACE},
    {"space", SPACE}, {"up", UP},       {"down", DOWN}, {"left", LEFT},
    {"right", RIGHT}, {"home", HOME},   {"end", END},   {"pgup", PGUP},
    {"pgdn", PGDN},   {"ins", INS},     {"del", DEL},   {"ctrl-c", CTRL_C},
};

}  // namespace

std::span<const NamedKey> named() { return NAMED; }

std::optional<Keystroke> by_name(std::string_view name) {
  for (const auto& [n, key] : NAMED) {
    if (n == name) return key;
  }
  // Two or three characters leave at most two digits, so n stays below 100; a lone "f" names no
  // key.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int n = 0;
    for (const char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    // The test of name[1] refuses a leading zero: "f05" would otherwise pass as 5.
    if (n >= 1 && n <= 12 && name[1] != '0') return function_key(n);
  }
  return std::nullopt;
}

std::string token_of(Keystroke key) {
  // Names go first, or the space bar, which of_character also accepts, would come out as a blank
  // instead of "space".
  for (const auto& [n, named] : NAMED) {
    if (named == key) return std::string(n);
  }
  for (int n = 1; n <= 12; ++n) {
    if (function_key(n) == key) return "f" + std::to_string(n);
  }
  if (key.ch == '#' && key.scan == 0) return "hash";
  // The scan code must match too: {97, 0} gives "a", but {97, 30} falls through to "key:97:30".
  // For bytes outside printable ASCII of_character is nullopt, which equals no keystroke.
  if (of_character(static_cast<char>(key.ch)) == key)
    return std::string(1, static_cast<char>(key.ch));
  return "key:" + std::to_string(key.ch) + ":" + std::to_string(key.scan);
}

}  // namespace pc::keys
