// Key names to keystrokes.
#include "pc/keyboard/pc_keys.h"

namespace pc::keys {

namespace {

// One table serves both directions: by_name scans it for a spelling, token_of for a keystroke, and
// named hands it out whole, so an entry added here reaches all three.
constexpr NamedKey NAMED[] = {
    {"esc", ESC},
    {"enter", ENTER},
    {"tab", TAB},
    {"backspace", BACKSPACE},
    {"space", SPACE},
    {"up", UP},
    {"down", DOWN},
    {"left", LEFT},
    {"right", RIGHT},
    {"home", HOME},
    {"end", END},
    {"pgup", PGUP},
    {"pgdn", PGDN},
    {"ins", INS},
    {"del", DEL},
    {"ctrl-c", CTRL_C},
    {"f1", function_key(1)},
    {"f2", function_key(2)},
    {"f3", function_key(3)},
    {"f4", function_key(4)},
    {"f5", function_key(5)},
    {"f6", function_key(6)},
    {"f7", function_key(7)},
    {"f8", function_key(8)},
    {"f9", function_key(9)},
    {"f10", function_key(10)},
    {"f11", function_key(11)},
    {"f12", function_key(12)},
    {"hash", HASH},
};

}  // namespace

std::span<const NamedKey> named() { return NAMED; }

// The match is exact, case included: "F5" or a lone "a" gives nullopt.
std::optional<Keystroke> by_name(std::string_view name) {
  for (const auto& [n, key] : NAMED) {
    if (n == name) return key;
  }
  return std::nullopt;
}

std::string token_of(Keystroke key) {
  // Names go before characters: {'#', 0} would otherwise come out as "#", which starts a script
  // comment.
  for (const auto& [n, named] : NAMED) {
    if (named == key) return std::string(n);
  }
  // The scan code must match too: {97, 0} gives "a", but {97, 30} falls through to "key:97:30". A
  // nullopt equals no keystroke.
  if (of_character(static_cast<char>(key.ch)) == key)
    return std::string(1, static_cast<char>(key.ch));
  return "key:" + std::to_string(key.ch) + ":" + std::to_string(key.scan);
}

}  // namespace pc::keys
