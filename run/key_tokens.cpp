// The key script's tokens and text.
#include "run/key_tokens.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "pc/keyboard/pc_keys.h"

namespace run::tokens {
namespace {

// A fixed set of six ASCII characters, whatever the locale, so bytes of 0x80 and above are never
// spaces and a UTF-8 character is not split.
bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A token as it may be quoted in an error, not too long: ASCII as it is, a
// control character as \xNN, any other character as itself with its code
// point after the quote (" (U+00E9)"), since some are invisible (U+FEFF).
struct Shown {
  std::string text, code_points;
};
// Walks the token character by character and needs valid UTF-8, as it trusts the lead byte for the
// length. The limit is tested only between characters, so one that starts before byte 40 is kept
// whole.
Shown shown(std::string_view token) {
  constexpr size_t MAX = 40;
  Shown out;
  size_t i = 0;
  for (; i < token.size() && i < MAX;) {
    const auto c = static_cast<unsigned char>(token[i]);
    if (c < 0x80) {
      if (c >= ' ' && c < 127) {
        out.text += static_cast<char>(c);
      } else {
        out.text += "\\x" + hex(c, 2);
      }
      ++i;
      continue;
    }
    // Checked UTF-8: a lead byte and its continuation bytes.
    size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // A token cut inside a character has fewer bytes left than its lead byte announces; without
    // this the loop below would read past the end.
    n = std::min(n, token.size() - i);
    // The mask keeps the lead byte's payload bits. For é, C3 A9: n is 2, C3 & 1F gives 3, and (3
    // << 6) | 29 gives E9, shown as U+00E9.
    uint32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(token[i + k]) & 0x3F);
    out.text.append(token.substr(i, n));
    const std::string code = "U+" + hex(cp, 4);
    if (out.code_points.find(code) == std::string::npos) {
      out.code_points += (out.code_points.empty() ? "" : ", ") + code;
      if (cp == 0xFEFF) out.code_points += ", a byte-order mark";
    }
    i += n;
  }
  if (i < token.size()) out.text += "...";
  return out;
}

// 'TOKEN' and the code points of its characters beyond ASCII.
std::string quoted(std::string_view token) {
  const Shown s = shown(token);
  return "'" + s.text + "'" + (s.code_points.empty() ? "" : " (" + s.code_points + ")");
}

}  // namespace

// Writes `step` only when it returns NONE; on any error the caller's step is unchanged. The length
// is counted in bytes.
Bad parse_token(std::string_view token, ScriptStep& step) {
  if (token.size() > MAX_TOKEN) return Bad::TOO_LONG;
  // A '#' where a token would start opens a comment in next_token, so the character needs a name
  // of its own.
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
    // Both numbers must use up their side of the colon: key:65:30 gives 65 and 30, while key::30,
    // key:65:, key:6x:30 and key:1:2:3 are refused. The range test comes before the casts to
    // uint8_t below, which would wrap 256 to 0.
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
    // When all of N is digits but too many for 64 bits, from_chars still moves `end` past them and
    // reports result_out_of_range. Testing this first tells such a number as too long, like
    // 1000000001, and not as malformed.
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

std::string complaint(Bad bad, std::string_view token) {
  const std::string wait_n = "wait:N takes N from 0 to " + std::to_string(MAX_WAIT);
  switch (bad) {
    case Bad::WAIT_TOO_LONG:
      return quoted(token) + " waits too long (" + wait_n + ")";
    case Bad::BAD_WAIT:
      return quoted(token) + " is not a wait (" + wait_n + ")";
    case Bad::TOO_LONG:
      return quoted(token) + " is longer than any key (a token has at most " +
             std::to_string(MAX_TOKEN) + " characters)";
    case Bad::BAD_KEY:
      return quoted(token) + " is not a keystroke (key:CH:SCAN takes a character code " +
             "and a scan code, each from 0 to 255)";
    default:
      return "unknown key " + quoted(token) +
             " (a character, a key name such as up or f1, ctrl-break, key:CH:SCAN or wait:N)";
  }
}

bool ends_the_program(const ScriptStep& step) {
  const auto* key = std::get_if<pc::Keystroke>(&step);
  return std::holds_alternative<BreakKey>(step) || (key != nullptr && key->ch == 27);
}

// Steps over whole sequences, so the offset returned is that of the lead byte of the bad one, not
// of the byte that broke it.
size_t not_utf8_at(std::string_view text, bool whole) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0) return i;
    if (c < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 could only start overlong codes, F5 and above would pass U+10FFFF, and 80 to BF
    // are continuation bytes with no lead; all give 0.
    const size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                     : c >= 0xE0 && c <= 0xEF ? 3
                     : c >= 0xF0 && c <= 0xF4 ? 4
                                              : 0;
    if (n == 0) return i;
    for (size_t k = 1; k < n; ++k) {
      // With `whole` false a cut sequence passes as npos, so the caller has to check its bytes
      // again together with what follows: the rest alone would start with a stray continuation
      // byte.
      if (i + k >= text.size()) return whole ? i : std::string_view::npos;
      const auto d = static_cast<unsigned char>(text[i + k]);
      // Only the second byte has narrower ranges: after E0 and F0 they shut out overlong codes,
      // after ED the surrogates U+D800 to U+DFFF, after F4 codes above U+10FFFF.
      const bool ok =
          (d & 0xC0) == 0x80 && !(k == 1 && ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) ||
                                             (c == 0xF0 && d < 0x90) || (c == 0xF4 && d > 0x8F)));
      if (!ok) return i;
    }
    i += n;
  }
  return std::string_view::npos;
}

std::string not_text(std::string_view text, size_t at, size_t from, size_t line) {
  for (size_t i = from; i < at; ++i) line += text[i] == '\n';
  // Looks at the start of `text`, not at `at`: a UTF-16 byte-order mark, or exactly one NUL in the
  // first two bytes, as an ASCII letter has in UTF-16.
  const bool utf16 = text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") ||
                     (text.size() >= 2 && (text[0] == 0) != (text[1] == 0));
  return "line " + std::to_string(line) + ": not UTF-8 or ASCII text" +
         (utf16 ? " (it looks like UTF-16: save it as UTF-8)" : "");
}

// A comment's loop stops on its newline, which the space loop then counts, so each line is counted
// once. A '#' inside a token, as in a#b, belongs to the token.
std::string_view next_token(std::string_view text, size_t& at, size_t* line) {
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

// Does next_token's skipping in a form that can stop anywhere: with `line` and `in_comment`
// carried over, a comment split between two pieces of text goes on in the second.
size_t skip_blanks(std::string_view text, size_t at, size_t& line, bool& in_comment) {
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\n') {
      ++line;
      in_comment = false;
    } else if (c == '#' && !in_comment) {
      in_comment = true;
    } else if (!in_comment && !is_space(c)) {
      break;
    }
  }
  return at;
}

size_t token_end(std::string_view text, size_t at) {
  while (at < text.size() && !is_space(text[at])) ++at;
  return at;
}

std::string hex(uint32_t value, int digits) {
  std::string out;
  // Takes the lowest four bits first and puts each digit in front; zeros follow until the width is
  // met, so hex(0xE9, 4) is 00E9.
  for (; value != 0 || static_cast<int>(out.size()) < digits; value >>= 4) {
    out.insert(out.begin(), "0123456789ABCDEF"[value & 15]);
  }
  return out;
}

}  // namespace run::tokens
