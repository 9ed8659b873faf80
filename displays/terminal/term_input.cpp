// The terminal's byte decoder.
#include "displays/terminal/term_input.h"

#include <algorithm>

#include "pc/keyboard/pc_keys.h"

namespace displays {
namespace {

using namespace pc::keys;

TermEvent key(Keystroke k) { return {TermEvent::KEY, k}; }

// The "CSI n ~" keys.
bool tilde_key(int n, Keystroke& k) {
  switch (n) {
    case 1:
    case 7:
      k = HOME;
      return true;
    case 2:
      k = INS;
      return true;
    case 3:
      k = DEL;
      return true;
    case 4:
    case 8:
      k = END;
      return true;
    case 5:
      k = PGUP;
      return true;
    case 6:
      k = PGDN;
      return true;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      k = function_key(n - 10);
      return true;
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      k = function_key(n - 11);
      return true;
    case 23:
    case 24:
      k = function_key(n - 12);
      return true;
    default:
      return false;
  }
}

// The final letters shared by CSI and SS3: arrows, Home, End and F1 to F4.
bool letter_key(uint8_t b, Keystroke& k) {
  switch (b) {
    case 'A':
      k = UP;
      return true;
    case 'B':
      k = DOWN;
      return true;
    case 'C':
      k = RIGHT;
      return true;
    case 'D':
      k = LEFT;
      return true;
    case 'H':
      k = HOME;
      return true;
    case 'F':
      k = END;
      return true;
    case 'P':
      k = function_key(1);
      return true;
    case 'Q':
      k = function_key(2);
      return true;
    case 'R':
      k = function_key(3);
      return true;
    case 'S':
      k = function_key(4);
      return true;
    default:
      return false;
  }
}

}  // namespace

void TermDecoder::feed(std::string_view bytes, uint64_t now_ms, std::vector<TermEvent>& out) {
  idle(now_ms, out);
  now_ = now_ms;
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    switch (state_) {
      case State::GROUND:
        ground(b, out);
        break;
      case State::ESC:
        if (b == '[') {
          state_ = State::CSI;
          params_.clear();
          overlong_ = false;
        } else if (b == 'O') {
          state_ = State::SS3;
        } else if (b == 0x1B) {
          out.push_back(key(ESC));  // Esc Esc: the first was the key, the second may start more
          esc_time_ = now_ms;
        } else if (b == 'P' || b == ']' || b == '_') {
          state_ = State::STRING;  // DCS, OSC or APC: an answer or a report, read to its end
          params_.clear();
          params_ += static_cast<char>(b);
          overlong_ = false;
        } else {
          state_ = State::GROUND;  // Alt + a key: no keystroke of the program's
          if (b >= 0x80) ground(b, out);
        }
        break;
      case State::CSI:
        if (b == '[' && params_.empty()) {
          params_.push_back('[');  // the Linux console's function keys: CSI [ A to E
        } else if (b >= 0x40 && b <= 0x7E) {
          finish_csi(b, out);
          state_ = State::GROUND;
        } else if (b >= 0x20 && b <= 0x3F) {
          if (params_.size() < MAX_SEQUENCE) {
            params_ += static_cast<char>(b);
          } else {
            overlong_ = true;
          }
        } else {
          state_ = State::GROUND;  // a broken sequence: drop it and read the byte afresh
          ground(b, out);
        }
        break;
      case State::SS3:
        finish_ss3(b, out);
        state_ = State::GROUND;
        break;
      case State::STRING:
        esc_time_ = now_ms;  // a string gives up only after a pause, not while it streams
        if (b == 0x07) {
          finish_string(out);
        } else if (b == 0x1B) {
          state_ = State::STRING_ESC;
        } else if (params_.size() < MAX_SEQUENCE) {
          params_ += static_cast<char>(b);
        } else {
          overlong_ = true;
        }
        break;
      case State::STRING_ESC:
        if (b == '\\') {
          finish_string(out);
        } else {
          // Not a string terminator: the string was cut short; read the byte
          // after the Esc as a sequence's.
          state_ = State::ESC;
          esc_time_ = now_ms;
          feed(std::string_view(&c, 1), now_ms, out);
        }
        break;
    }
  }
}

void TermDecoder::idle(uint64_t now_ms, std::vector<TermEvent>& out) {
  // A string or a sequence is never a key's start, so an answer's pause
  // gives it up only once it is long; an Esc waits as long where it came
  // while answers were due.
  const uint64_t lone_esc = answer_ ? std::max(esc_timeout_, ANSWER_PAUSE_MS) : esc_timeout_;
  if (state_ == State::ESC && now_ms >= esc_time_ + lone_esc) {
    out.push_back(key(ESC));
    state_ = State::GROUND;
  } else if ((state_ == State::STRING || state_ == State::STRING_ESC) &&
             now_ms >= esc_time_ + std::max(esc_timeout_, ANSWER_PAUSE_MS)) {
    state_ = State::GROUND;  // a string that stopped coming: give it up
  } else if ((state_ == State::CSI || state_ == State::SS3) &&
             now_ms >= esc_time_ + std::max(10 * esc_timeout_, ANSWER_PAUSE_MS)) {
    state_ = State::GROUND;  // a sequence that never finished: give it up
  }
}

void TermDecoder::ground(uint8_t b, std::vector<TermEvent>& out) {
  if (utf8_left_ > 0) {
    if ((b & 0xC0) == 0x80) {
      --utf8_left_;
      return;
    }
    utf8_left_ = 0;
  }
  if (const auto k = of_character(static_cast<char>(b))) {
    out.push_back(key(*k));
    return;
  }
  switch (b) {
    case 0x1B:
      state_ = State::ESC;
      esc_time_ = now_;
      answer_ = now_ < answers_until_;
      return;
    case 0x0D:
      out.push_back(key(ENTER));
      return;
    case 0x09:
      out.push_back(key(TAB));
      return;
    case 0x08:
    case 0x7F:
      out.push_back(key(BACKSPACE));
      return;
    case 0x1C:
      out.push_back({TermEvent::BREAK, {}});
      return;  // Ctrl-backslash
    case 0x1A:
      out.push_back({TermEvent::SUSPEND, {}});
      return;  // Ctrl-Z
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) {
    out.push_back(key(ctrl_letter(b - 1)));
  } else if (b >= 0xC0 && b < 0xF8) {
    utf8_left_ = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : 1;  // a character the PC had no key for
  }
}

void TermDecoder::finish_csi(uint8_t final_byte, std::vector<TermEvent>& out) {
  if (overlong_ || finish_answer(final_byte, out)) return;
  Keystroke k{};
  // The first parameter; modifiers after ';' are ignored.
  int n = 0;
  bool digits = false;
  for (const char c : params_) {
    if (c < '0' || c > '9') break;
    if (n < 1000) n = n * 10 + (c - '0');  // no key has a larger number: stop before overflow
    digits = true;
  }
  if (final_byte == '~') {
    if (digits && tilde_key(n, k)) out.push_back(key(k));
  } else if (params_ == "[" && final_byte >= 'A' && final_byte <= 'E') {
    out.push_back(key(function_key(final_byte - 'A' + 1)));  // the Linux console's F1 to F5
  } else if (params_.find_first_not_of("0123456789;") == std::string::npos &&
             letter_key(final_byte, k)) {
    out.push_back(key(k));
  }
}

// The answers the backend asks for: CSI ? Ps ; ... c (the device's
// attributes), CSI 4 ; height ; width t (the text area in pixels) and
// CSI ? 2 ; status ; width ; height S (the largest sixel image).
bool TermDecoder::finish_answer(uint8_t final_byte, std::vector<TermEvent>& out) {
  const bool attributes = final_byte == 'c' && params_.starts_with("?");
  const bool pixels = final_byte == 't' && params_.starts_with("4;");
  const bool graphics = final_byte == 'S' && params_.starts_with("?2;");
  if (!attributes && !pixels && !graphics) return false;
  std::vector<int> numbers;
  int n = 0;
  for (size_t i = attributes || graphics ? 1 : 0; i <= params_.size(); ++i) {
    const char c = i < params_.size() ? params_[i] : ';';
    if (c == ';') {
      numbers.push_back(n);
      n = 0;
    } else if (c >= '0' && c <= '9') {
      if (n < 100000) n = n * 10 + (c - '0');
    } else {
      return true;  // not an answer of the kind asked for: dropped
    }
  }
  if (attributes) {
    const bool sixel = std::find(numbers.begin() + 1, numbers.end(), 4) != numbers.end();
    out.push_back({TermEvent::ATTRIBUTES, {}, sixel ? 1 : 0, 0});
    answers_until_ = 0;  // the last answer
  } else if (graphics) {
    const bool ok = numbers.size() == 4 && numbers[1] == 0;  // 0: success
    out.push_back({TermEvent::GRAPHICS_SIZE, {}, ok ? numbers[2] : 0, ok ? numbers[3] : 0});
  } else if (numbers.size() == 3) {
    out.push_back({TermEvent::WINDOW_PIXELS, {}, numbers[2], numbers[1]});
  }
  return true;
}

// A kitty graphics reply is APC G key=value,... ; message: OK or an error.
void TermDecoder::finish_string(std::vector<TermEvent>& out) {
  state_ = State::GROUND;
  if (overlong_ || !params_.starts_with("_G")) return;
  const size_t message = params_.find(';');
  if (message == std::string::npos) return;
  out.push_back({TermEvent::KITTY, {}, params_.compare(message + 1, 2, "OK") == 0 ? 1 : 0, 0});
}

void TermDecoder::finish_ss3(uint8_t b, std::vector<TermEvent>& out) {
  Keystroke letter{};
  if (letter_key(b, letter)) {
    out.push_back(key(letter));
    return;
  }
  // The keypad in application mode.
  static constexpr struct {
    uint8_t final;
    Keystroke key;
  } KEYPAD[] = {{'M', ENTER},     {'j', {'*', 55}}, {'k', {'+', 78}},
                {'m', {'-', 74}}, {'n', {'.', 83}}, {'o', {'/', 53}}};
  for (const auto& k : KEYPAD) {
    if (k.final == b) {
      out.push_back(key(k.key));
      return;
    }
  }
  if (b >= 'p' && b <= 'y') {
    out.push_back(key({static_cast<uint8_t>('0' + (b - 'p')), 0}));
  } else if (b < 0x20 || b >= 0x7F) {
    ground(b, out);  // not a sequence after all
  }
}

}  // namespace displays
