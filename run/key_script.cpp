// Parsing and playing the key script.
#include "run/key_script.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "pc/keyboard/pc_keys.h"

namespace run {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

enum class Bad { NONE, UNKNOWN, WAIT_TOO_LONG, BAD_WAIT, BAD_KEY };

Bad parse_token(std::string_view token, ScriptStep& step) {
  if (token == "hash") {
    step = pc::Keystroke{'#', 0};
    return Bad::NONE;
  }
  if (const auto key = token.size() == 1 ? pc::keys::of_character(token[0]) : std::nullopt) {
    step = *key;  // (a token holds no space)
    return Bad::NONE;
  }
  if (token.starts_with("key:")) {  // any keystroke: key:CH:SCAN, both 0 to 255
    unsigned ch = 0, scan = 0;
    const std::string_view rest = token.substr(4);
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) return Bad::BAD_KEY;
    const auto a = std::from_chars(rest.data(), rest.data() + colon, ch);
    const auto b = std::from_chars(rest.data() + colon + 1, rest.data() + rest.size(), scan);
    if (colon == 0 || a.ec != std::errc{} || a.ptr != rest.data() + colon || b.ec != std::errc{} ||
        b.ptr != rest.data() + rest.size() || colon + 1 == rest.size() || ch > 255 || scan > 255) {
      return Bad::BAD_KEY;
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
      return Bad::BAD_WAIT;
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

// What is wrong with a token, after its line.
std::string complaint(Bad bad, std::string_view token) {
  const std::string wait_n = "wait:N takes N from 0 to " + std::to_string(MAX_WAIT);
  switch (bad) {
    case Bad::WAIT_TOO_LONG:
      return "'" + shown(token) + "' waits too long (" + wait_n + ")";
    case Bad::BAD_WAIT:
      return "'" + shown(token) + "' is not a wait (" + wait_n + ")";
    case Bad::BAD_KEY:
      return "'" + shown(token) + "' is not a keystroke (key:CH:SCAN takes a character code " +
             "and a scan code, each from 0 to 255)";
    default:
      return "unknown key '" + shown(token) +
             "' (a character, a key name such as up or f1, ctrl-break, key:CH:SCAN or wait:N)";
  }
}

bool ends_the_program(const ScriptStep& step) {
  const auto* key = std::get_if<pc::Keystroke>(&step);
  return std::holds_alternative<BreakKey>(step) || (key != nullptr && key->ch == 27);
}

// Where `text` stops being UTF-8 (a NUL, a stray or cut-short byte
// sequence, an overlong or out-of-range code), or npos. `whole`: the text
// ends here; else a sequence cut at its end may go on in what comes next.
size_t not_utf8_at(std::string_view text, bool whole) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    const size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
    if (n == 0) return i;
    for (size_t k = 1; k < n; ++k) {
      if (i + k >= text.size()) return whole ? i : std::string_view::npos;
      const auto d = static_cast<unsigned char>(text[i + k]);
      const bool ok =
          (d & 0xC0) == 0x80 && !(k == 1 && ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) ||
                                             (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F)));
      if (!ok) return i;
    }
    i += n;
  }
  return std::string_view::npos;
}

constexpr std::string_view BOM = "\xEF\xBB\xBF";

// The error for text that is not UTF-8 at `at`, naming the encoding when it shows.
std::string not_text(std::string_view text, size_t at, size_t from = 0, size_t line = 1) {
  for (size_t i = from; i < at; ++i) line += text[i] == '\n';
  const bool utf16 = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
                     (text.size() >= 2 && (text[0] == 0) != (text[1] == 0));
  return "line " + std::to_string(line) + ": not UTF-8 or ASCII text" +
         (utf16 ? " (it looks like UTF-16: save it as UTF-8)" : "");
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
  if (std::string_view(text).starts_with(BOM)) text.erase(0, BOM.size());
  if (const size_t bad = not_utf8_at(text, true); bad != std::string_view::npos) {
    error = not_text(text, bad);
    return std::nullopt;
  }
  size_t at = 0, line = 1;
  bool can_end = false;
  for (;;) {
    const std::string_view token = next_token(text, at, &line);
    if (token.empty()) break;
    ScriptStep step;
    const Bad bad = parse_token(token, step);
    if (bad != Bad::NONE) {
      error = "line " + std::to_string(line) + ": " + complaint(bad, token);
      return std::nullopt;
    }
    can_end = can_end || ends_the_program(step);
  }
  return KeyScript(std::move(text), can_end);
}

KeyScript KeyScript::stream(int fd, std::string name) {
  KeyScript script;
  script.name_ = std::move(name);
  script.fd_ = fd;
  script.streamed_ = true;
  return script;
}

bool KeyScript::fill(std::string& error) {
  for (;;) {
    // Whole: a token with a space after it, or the end of the pipe. The
    // text left is kept only from the start of the line being read.
    if (!bom_checked_ && (text_.size() >= BOM.size() || fd_ < 0)) {
      if (std::string_view(text_).starts_with(BOM)) text_.erase(0, BOM.size()), checked_ = 0;
      bom_checked_ = true;
    }
    size_t at = next_, line = line_;
    const std::string_view token = bom_checked_ ? next_token(text_, at, &line) : "";
    if (token.empty() && fd_ < 0) return true;
    if (!token.empty() && (at < text_.size() || fd_ < 0)) {
      ScriptStep step;
      if (const Bad bad = parse_token(token, step); bad != Bad::NONE) {
        error = "line " + std::to_string(line) + ": " + complaint(bad, token);
        return false;
      }
      can_end_ = can_end_ || ends_the_program(step);
      return true;
    }
    if (next_ > 65536) {  // let go of what has been played
      const size_t keep = text_.rfind('\n', next_);
      const size_t from = keep == std::string::npos ? next_ : keep + 1;
      text_.erase(0, from);
      next_ -= from;
      checked_ -= std::min(checked_, from);
    }
    char buf[4096];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) {  // a stop signal: the break comes at the next poll
      interrupted_ = true;
      return true;
    }
    if (n < 0) {
      error = "line " + std::to_string(line_) + ": cannot read on: " + std::strerror(errno);
      return false;
    }
    text_.append(buf, static_cast<size_t>(n));
    if (n == 0) {
      if (fd_ != 0) ::close(fd_);
      fd_ = -1;
    }
    const std::string_view unchecked = std::string_view(text_).substr(checked_);
    const size_t bad = not_utf8_at(unchecked, fd_ < 0);
    if (bad != std::string_view::npos) {
      error = not_text(text_, checked_ + bad, next_, line_);
      return false;
    }
    // Up to the last ASCII byte, which no multi-byte sequence holds.
    size_t ascii = unchecked.size();
    while (ascii > 0 && static_cast<unsigned char>(unchecked[ascii - 1]) >= 0x80) --ascii;
    checked_ += fd_ < 0 ? unchecked.size() : ascii;
  }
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

std::optional<ScriptStep> KeyScript::read_counting(size_t& at, size_t& line) const {
  const std::string_view token = next_token(text_, at, &line);
  if (token.empty()) return std::nullopt;
  ScriptStep step;
  parse_token(token, step);  // checked by fill()
  return step;
}

std::vector<ScriptStep> KeyScript::steps() const {
  std::vector<ScriptStep> out;
  size_t at = 0;
  while (const auto step = read(at)) out.push_back(*step);
  return out;
}

bool KeyScript::type_next(pc::Keyboard& keyboard, std::string& error) {
  while (waiting_ == 0) {
    interrupted_ = false;
    if (streamed_ && !fill(error)) {
      error = name_ + ": " + error;
      if (fd_ > 0) ::close(fd_);
      fd_ = -1;
      text_.clear();
      next_ = 0;
      return false;
    }
    if (interrupted_) return true;  // nothing typed in this frame: the run is ending
    const auto step = streamed_ ? read_counting(next_, line_) : read(next_);
    if (!step) break;
    if (const auto* key = std::get_if<pc::Keystroke>(&*step)) {
      keyboard.type(*key);
      return true;
    }
    if (std::holds_alternative<BreakKey>(*step)) {
      keyboard.press_break();
      return true;
    }
    waiting_ = std::get<Wait>(*step).frames;  // wait:0 waits no frame: take the next step now
  }
  if (waiting_ > 0) --waiting_;
  return true;
}

}  // namespace run
