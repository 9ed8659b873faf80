// The grammar of the key script, shared by the parser of a whole text
// (run/key_script.cpp) and the reader of a pipe (run/key_stream.cpp): one
// token to a step, the spaces and comments between tokens, and the check
// that the text is UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/key_script.h"

namespace run::tokens {

enum class Bad { NONE, UNKNOWN, WAIT_TOO_LONG, BAD_WAIT, BAD_KEY, TOO_LONG };

// The longest token: longer than any key, so that a reader of a pipe keeps
// no more of one than this before it knows it is bad.
inline constexpr size_t MAX_TOKEN = 32;

// The step a token stands for, or what is wrong with it.
Bad parse_token(std::string_view token, ScriptStep& step);
// What is wrong with a token, as an error says it after its line.
std::string complaint(Bad bad, std::string_view token);
// Whether a step ends the program: a keystroke of character 27 (Esc), or the break.
bool ends_the_program(const ScriptStep& step);

// Where `text` stops being UTF-8 (a NUL, a stray or cut-short byte
// sequence, an overlong or out-of-range code), or npos. `whole`: the text
// ends here; else a sequence cut at its end may go on in what comes next.
size_t not_utf8_at(std::string_view text, bool whole);
// The error for text that is not UTF-8 at `at`, naming the encoding when it
// shows; lines are counted from `from`, which is on line `line`.
std::string not_text(std::string_view text, size_t at, size_t from = 0, size_t line = 1);

inline constexpr std::string_view BOM = "\xEF\xBB\xBF";

// `value` in upper-case hexadecimal, at least `digits` digits: how the
// messages show a byte ("\\x" + hex(c, 2)) and a code point ("U+" + hex(cp, 4)).
std::string hex(uint32_t value, int digits);

// The next token at or after `at` (skipping spaces and comments), moving
// `at` past it; empty at the end. Counts the lines it passes in `line`.
std::string_view next_token(std::string_view text, size_t& at, size_t* line = nullptr);
// Where the next token starts at or after `at`, past spaces and comments
// (text.size() where the text runs out first), counting lines in `line`;
// `in_comment` says whether `at` is inside a comment, before and after.
size_t skip_blanks(std::string_view text, size_t at, size_t& line, bool& in_comment);
// Where the token starting at `at` ends: its first space, or text.size().
size_t token_end(std::string_view text, size_t at);

}  // namespace run::tokens
