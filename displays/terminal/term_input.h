// Decodes the bytes a terminal sends into the PC keyboard BIOS's keystrokes:
// printable characters as themselves, control characters as Ctrl-letters,
// escape sequences (CSI and SS3) as #0 and the key's scan code, a lone Esc as
// 27 once no further byte has come within ESC_TIMEOUT_MS. Ctrl-\ is the break
// and Ctrl-Z asks to suspend. Unknown or broken sequences are consumed without
// effect; the state is bounded and never waits for more than the timeout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard/keyboard.h"

namespace displays {

using pc::Keystroke;

struct TermEvent {
  enum Kind : uint8_t { KEY, BREAK, SUSPEND } kind;
  Keystroke key;
  friend bool operator==(const TermEvent&, const TermEvent&) = default;
};

class TermDecoder {
 public:
  static constexpr uint64_t ESC_TIMEOUT_MS = 30;
  static constexpr size_t MAX_SEQUENCE = 32;

  // Bytes read at time `now_ms`; the keystrokes they complete go to `out`.
  void feed(std::string_view bytes, uint64_t now_ms, std::vector<TermEvent>& out);
  // No bytes came: a lone Esc older than the timeout becomes the Esc key.
  void idle(uint64_t now_ms, std::vector<TermEvent>& out);
  // True while an escape sequence is incomplete.
  bool pending() const { return state_ != State::GROUND; }

 private:
  enum class State : uint8_t { GROUND, ESC, CSI, SS3 };
  void ground(uint8_t b, std::vector<TermEvent>& out);
  void finish_csi(uint8_t final_byte, std::vector<TermEvent>& out);
  void finish_ss3(uint8_t b, std::vector<TermEvent>& out);

  State state_ = State::GROUND;
  uint64_t esc_time_ = 0;
  uint64_t now_ = 0;
  std::string params_;  // of the CSI sequence being read
  bool overlong_ = false;
  int utf8_left_ = 0;  // continuation bytes of a UTF-8 character still to skip
};

}  // namespace displays
