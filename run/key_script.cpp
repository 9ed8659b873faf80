// Parsing and playing the key script.
#include "run/key_script.h"

#include <unistd.h>

#include "run/key_tokens.h"

namespace run {

using namespace tokens;

// Walks every token once to find errors and whether a step can end the program, but keeps only the
// text; read() parses each token again when it is due.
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

std::optional<ScriptStep> KeyScript::read(size_t& at) const {
  const std::string_view token = next_token(text_, at);
  if (token.empty()) {
    // finished() compares next_ with the text's size, so the position must land exactly on the
    // end.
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

// Types at most one key or break per call; a pending wait skips the loop and uses up the frame.
bool KeyScript::type_next(pc::Keyboard& keyboard, std::string& error) {
  read_in_frame_ = 0;
  while (waiting_ == 0) {
    interrupted_ = false;
    if (streamed_ && !fill(error)) {
      error = name_ + ": " + error;
      // Dropping the pipe and the text makes finished() true after the failure.
      pipe_.close();
      text_.clear();
      next_ = 0;
      return false;
    }
    // fill() also returns true when it stopped early, and the text at next_ may then be half a
    // token.
    if (interrupted_) return true;  // nothing typed in this frame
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
  // The frame that reads wait:N counts as its first: wait:3 leaves 2 here, two more frames type
  // nothing, and the fourth takes the next token.
  if (waiting_ > 0) --waiting_;
  return true;
}

}  // namespace run
