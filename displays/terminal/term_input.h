// Decodes the bytes a terminal sends into the PC keyboard BIOS's keystrokes:
// printable characters as themselves, control characters as Ctrl-letters,
// escape sequences (CSI and SS3) as #0 and the key's scan code, a lone Esc as
// 27 once no further byte has come within the Esc timeout. Ctrl-\ is the
// break and Ctrl-Z asks to suspend. The terminal's answers to the backend's
// questions (its device attributes, the kitty graphics reply, its size in
// pixels, its largest sixel image) are events of their own, never keys;
// other strings (DCS, OSC, APC) are read to their end and dropped. Unknown or
// broken sequences are consumed without effect; the state is bounded and
// never waits for more than ten timeouts (or ANSWER_PAUSE_MS, where that is
// longer).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyboard/keyboard.h"

namespace displays {

using pc::Keystroke;

struct TermEvent {
  enum Kind : uint8_t {
    KEY,
    BREAK,
    SUSPEND,
    ATTRIBUTES,     // the answer to CSI c: `a` is 1 where it lists sixel graphics (4)
    KITTY,          // the kitty graphics reply: `a` is 1 for OK
    WINDOW_PIXELS,  // the answer to CSI 14 t: the text area, `a` x `b` pixels
    GRAPHICS_SIZE,  // the answer to XTSMGRAPHICS: the largest sixel image, `a` x `b`
                    // pixels (0 x 0 where the terminal refused the question)
  } kind;
  Keystroke key;
  int a = 0, b = 0;
  friend bool operator==(const TermEvent&, const TermEvent&) = default;
};

class TermDecoder {
 public:
  // How long a lone Esc waits for the rest of a sequence: long enough that
  // an arrow key's bytes split over a slow link stay one key.
  static constexpr uint64_t DEFAULT_ESC_TIMEOUT_MS = 200;
  static constexpr size_t MAX_SEQUENCE = 64;

  explicit TermDecoder(uint64_t esc_timeout_ms = DEFAULT_ESC_TIMEOUT_MS)
      : esc_timeout_(esc_timeout_ms) {}

  // The shortest pause that gives up an answer or a string, whatever the
  // Esc timeout: a terminal's answer split over reads (a slow link, a
  // multiplexer) is never read as keys.
  static constexpr uint64_t ANSWER_PAUSE_MS = 1000;

  // The terminal was asked and its answers are due until `until_ms` (or
  // until its device attributes, which come last): an Esc read before then
  // starts an answer, and waits for the rest as an answer does.
  void expect_answers(uint64_t until_ms) { answers_until_ = until_ms; }

  // Bytes read at time `now_ms`; the keystrokes they complete go to `out`.
  void feed(std::string_view bytes, uint64_t now_ms, std::vector<TermEvent>& out);
  // No bytes came: a lone Esc older than the timeout becomes the Esc key.
  void idle(uint64_t now_ms, std::vector<TermEvent>& out);

 private:
  // STRING: inside a DCS, OSC or APC string; STRING_ESC: after an Esc in it.
  enum class State : uint8_t { GROUND, ESC, CSI, SS3, STRING, STRING_ESC };
  void ground(uint8_t b, std::vector<TermEvent>& out);
  void finish_csi(uint8_t final_byte, std::vector<TermEvent>& out);
  void finish_ss3(uint8_t b, std::vector<TermEvent>& out);
  bool finish_answer(uint8_t final_byte, std::vector<TermEvent>& out);
  void finish_string(std::vector<TermEvent>& out);

  State state_ = State::GROUND;
  uint64_t esc_time_ = 0;
  uint64_t now_ = 0;
  uint64_t esc_timeout_;
  std::string params_;  // of the CSI sequence or string being read
  bool overlong_ = false;
  uint64_t answers_until_ = 0;
  bool answer_ = false;  // the Esc being read came while answers were due
  int utf8_left_ = 0;    // continuation bytes of a UTF-8 character still to skip
};

}  // namespace displays
