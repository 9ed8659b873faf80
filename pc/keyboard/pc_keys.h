// The PC keyboard BIOS's keystrokes for the keys that every backend and the
// key script name: the character (0 for keys without one) and the scan code.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pc/keyboard/keyboard.h"

namespace pc::keys {

inline constexpr Keystroke ESC{27, 1};
inline constexpr Keystroke ENTER{13, 28};
inline constexpr Keystroke TAB{9, 15};
inline constexpr Keystroke BACKSPACE{8, 14};
inline constexpr Keystroke SPACE{32, 57};
inline constexpr Keystroke UP{0, 72};
inline constexpr Keystroke DOWN{0, 80};
inline constexpr Keystroke LEFT{0, 75};
inline constexpr Keystroke RIGHT{0, 77};
inline constexpr Keystroke HOME{0, 71};
inline constexpr Keystroke END{0, 79};
inline constexpr Keystroke PGUP{0, 73};
inline constexpr Keystroke PGDN{0, 81};
inline constexpr Keystroke INS{0, 82};
inline constexpr Keystroke DEL{0, 83};
inline constexpr Keystroke CTRL_C{3, 46};
inline constexpr Keystroke HASH{'#', 0};  // "#" starts a key script's comment: "hash" types it

// F1..F10 are scan codes 59..68, F11 and F12 133 and 134.
constexpr Keystroke function_key(int n) {
  return Keystroke{0, static_cast<uint8_t>(n <= 10 ? 58 + n : 122 + n)};
}

// Scan codes of the letter keys a to z.
inline constexpr uint8_t LETTER_SCAN[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Ctrl + the n-th letter (0 for a): the control character n + 1, with the letter key's scan code.
constexpr Keystroke ctrl_letter(int n) {
  return Keystroke{static_cast<uint8_t>(n + 1), LETTER_SCAN[n]};
}

// The keystroke a printable ASCII character types (space: the space bar's,
// with its scan code; the others with none, as the BIOS gives typed text);
// nullopt for any other byte. Every display's text and the key script's
// one-character tokens go through it.
constexpr std::optional<Keystroke> of_character(char c) {
  const auto b = static_cast<uint8_t>(c);
  if (b == ' ') return SPACE;
  if (b > ' ' && b < 0x7F) return Keystroke{b, 0};
  return std::nullopt;
}

// The keys with a name of their own, as the key script, the key log, the
// page's keys and the documentation spell them: "esc" to "ctrl-c", "f1" to
// "f12" and "hash".
struct NamedKey {
  std::string_view name;
  Keystroke key;
};
std::span<const NamedKey> named();

// A key by its name ("up", "f5", "esc", ...).
std::optional<Keystroke> by_name(std::string_view name);

// The key script's token for a keystroke: its name, its character, or
// "key:CH:SCAN" for one that has neither.
std::string token_of(Keystroke key);

}  // namespace pc::keys
