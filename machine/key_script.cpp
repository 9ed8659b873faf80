// Parsing and playing the key script.
#include "machine/key_script.h"

#include <charconv>

#include "machine/pc_keys.h"

namespace machine {
namespace {

// Caps N in wait:N; it fits in uint32_t, and a larger N makes the token unknown.
constexpr uint32_t MAX_WAIT = 1'000'000'000;

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A one-character token is tested first, so it types itself and never reaches the name lookup.
bool parse_token(std::string_view token, ScriptStep& step) {
  if (token.size() == 1 && token[0] > ' ' && token[0] < 127) {
    step = Keystroke{static_cast<uint8_t>(token[0]), 0};
    return true;
  }
  if (token == "ctrl-break") {
    step = BreakKey{};
    return true;
  }
  if (token.starts_with("wait:")) {
    const std::string_view digits = token.substr(5);
    uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // from_chars stops at the first non-digit and reports overflow in ec, so "wait:", "wait:5x"
    // and "wait:-1" are all refused.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() ||
        n > MAX_WAIT) {
      return false;
    }
    step = Wait{n};
    return true;
  }
  if (const auto key = pc_keys::by_name(token)) {
    step = *key;
    return true;
  }
  return false;
}

// A token as it may be quoted in an error: printable, and not too long.
std::string shown(std::string_view token) {
  std::string out;
  for (const char c : token.substr(0, 40)) {
    out += (c >= ' ' && c < 127) ? c : '?';
  }
  if (token.size() > 40) out += "...";
  return out;
}

}  // namespace

// All or nothing: a bad token empties steps again, so a caller never holds half a script.
bool parse_key_script(std::string_view text, std::vector<ScriptStep>& steps, std::string& error) {
  steps.clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_space(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_space(text[i])) ++i;
    // Only whitespace was left, so the text ends without another token.
    if (start == i) break;
    const std::string_view token = text.substr(start, i - start);
    ScriptStep step;
    if (!parse_token(token, step)) {
      error = "unknown key '" + shown(token) +
              "' (a character, a key name such as up or f1, ctrl-break, or wait:N)";
      steps.clear();
      return false;
    }
    steps.push_back(step);
  }
  return true;
}

// Call once per frame. With "wait:2 a", the first call loads 2 and drops it to 1, the second drops
// it to 0, and the third types a.
void KeyScript::type_next(Keyboard& keyboard) {
  while (waiting_ == 0 && next_ < steps_.size()) {
    const ScriptStep& step = steps_[next_++];
    if (const auto* key = std::get_if<Keystroke>(&step)) {
      keyboard.type(*key);
      return;
    }
    if (std::holds_alternative<BreakKey>(step)) {
      keyboard.press_break();
      return;
    }
    waiting_ = std::get<Wait>(step).frames;  // wait:0 waits no frame: take the next step now
  }
  // The frame that reads the wait counts as its first.
  if (waiting_ > 0) --waiting_;
}

}  // namespace machine
