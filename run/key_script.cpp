// Parsing and playing the key script.
#include "run/key_script.h"

#include <charconv>

#include "pc/keyboard/pc_keys.h"

namespace run {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum class Bad { NONE, UNKNOWN, WAIT_TOO_LONG };

Bad parse_token(std::string_view token, ScriptStep& step) {
  if (token == "hash") {
    step = pc::Keystroke{'#', 0};
    return Bad::NONE;
  }
  if (token.size() == 1 && token[0] > ' ' && token[0] < 127) {
    step = pc::Keystroke{static_cast<uint8_t>(token[0]), 0};
    return Bad::NONE;
  }
  if (token.starts_with("key:")) {  // any keystroke: key:CH:SCAN, both 0 to 255
    unsigned ch = 0, scan = 0;
    const std::string_view rest = token.substr(4);
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return Bad::UNKNOWN;
    const auto a = std::from_chars(rest.data(), rest.data() + colon, ch);
    const auto b = std::from_chars(rest.data() + colon + 1, rest.data() + rest.size(), scan);
    if (colon == 0 || a.ec != std::errc{} || a.ptr != rest.data() + colon || b.ec != std::errc{} ||
        b.ptr != rest.data() + rest.size() || colon + 1 == rest.size() || ch > 255 || scan > 255) {
      return Bad::UNKNOWN;
    }
    step = pc::Keystroke{static_cast<uint8_t>(ch), static_cast<uint8_t>(scan)};
    return Bad::NONE;
  }
  if (token == "ctrl-break") {
    step = BreakKey{};
    return Bad::NONE;
  }
  if (token.starts_with("wait:")) {
    const std::string_view digits = token.substr(5);
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (!digits.empty() && end == digits.data() + digits.size() &&
        (ec == std::errc::result_out_of_range || (ec == std::errc{} && n > MAX_WAIT))) {
      return Bad::WAIT_TOO_LONG;
    }
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
      return Bad::UNKNOWN;
    }
    step = Wait{static_cast<uint32_t>(n)};
    return Bad::NONE;
  }
  if (const auto key = pc::keys::by_name(token)) {
    step = *key;
    return Bad::NONE;
  }
  return Bad::UNKNOWN;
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

// The next token at or after `at` (skipping spaces and comments), moving
// `at` past it; empty at the end. Counts the lines it passes in `line`.
std::string_view next_token(std::string_view text, size_t& at, size_t* line = nullptr) {
  for (;;) {
    while (at < text.size() && is_space(text[at])) {
      if (line != nullptr && text[at] == '\n') ++*line;
      ++at;
    }
    if (at >= text.size() || text[at] != '#') break;
    while (at < text.size() && text[at] != '\n') ++at;  // a comment
  }
  const size_t start = at;
  while (at < text.size() && !is_space(text[at])) ++at;
  return text.substr(start, at - start);
}

}  // namespace

std::optional<KeyScript> KeyScript::parse(std::string text, std::string& error) {
  size_t at = 0, line = 1;
  bool can_end = false;
  for (;;) {
    const std::string_view token = next_token(text, at, &line);
    if (token.empty()) break;
    ScriptStep step;
    const Bad bad = parse_token(token, step);
    if (bad != Bad::NONE) {
      error = "line " + std::to_string(line) + ": ";
      error += bad == Bad::WAIT_TOO_LONG
                   ? "'" + shown(token) + "' waits too long (wait:N takes N up to " +
                         std::to_string(MAX_WAIT) + ")"
                   : "unknown key '" + shown(token) +
                         "' (a character, a key name such as up or f1, ctrl-break, or wait:N)";
      return std::nullopt;
    }
    const auto* key = std::get_if<pc::Keystroke>(&step);
    can_end = can_end || std::holds_alternative<BreakKey>(step) || (key && *key == pc::keys::ESC);
  }
  return KeyScript(std::move(text), can_end);
}

std::optional<ScriptStep> KeyScript::read(size_t& at) const {
  const std::string_view token = next_token(text_, at);
  if (token.empty()) {
    at = text_.size();  // only spaces and comments were left
    return std::nullopt;
  }
  ScriptStep step;
  parse_token(token, step);  // checked whole by parse()
  return step;
}

std::vector<ScriptStep> KeyScript::steps() const {
  std::vector<ScriptStep> out;
  size_t at = 0;
  while (const auto step = read(at)) out.push_back(*step);
  return out;
}

void KeyScript::type_next(pc::Keyboard& keyboard) {
  while (waiting_ == 0) {
    const auto step = read(next_);
    if (!step) break;
    if (const auto* key = std::get_if<pc::Keystroke>(&*step)) {
      keyboard.type(*key);
      return;
    }
    if (std::holds_alternative<BreakKey>(*step)) {
      keyboard.press_break();
      return;
    }
    waiting_ = std::get<Wait>(*step).frames;  // wait:0 waits no frame: take the next step now
  }
  if (waiting_ > 0) --waiting_;
}

}  // namespace run
