// Reading a key script from a pipe as the run goes.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "run/key_script.h"
#include "run/key_tokens.h"

namespace run {

using namespace tokens;

void ScriptPipe::close() {
  if (fd_ > STDIN_FILENO) ::close(fd_);
  fd_ = -1;
}

KeyScript KeyScript::stream(int fd, std::string name) {
  KeyScript script;
  script.name_ = std::move(name);
  script.pipe_ = ScriptPipe(fd);
  script.streamed_ = true;
  return script;
}

void KeyScript::while_waiting(Waiter waiter) { waiter_ = std::move(waiter); }

// Waits until the pipe has bytes or has ended. A FIFO that no writer has
// opened yet is waited for as well (poll reports its end only once a
// writer has come and gone), so a writer that comes later is read.
bool KeyScript::wait_for_bytes() {
  for (;;) {
    pollfd p{pipe_.get(), POLLIN, 0};
    const int n = ::poll(&p, 1, waiter_ ? WAITER_MS : -1);
    if (n > 0 || (n < 0 && errno != EINTR)) return true;  // the read says what came
    if (!waiter_) return false;   // a stop signal: the break comes at the next poll
    if (waiter_()) return false;  // a signal or the user broke the wait off
  }
}

bool KeyScript::fill(std::string& error) {
  // What one frame reads is bounded (read_in_frame_), so that a stream that
  // never finishes a token (endless spaces, a comment without end) or one
  // of steps that take no frame (wait:0) holds up neither the frames nor
  // the break: that frame types nothing more, and the next reads on.
  for (;;) {
    if (!bom_checked_ && (text_.size() >= BOM.size() || pipe_.get() < 0)) {
      if (std::string_view(text_).starts_with(BOM)) text_.erase(0, BOM.size()), checked_ = 0;
      bom_checked_ = true;
    }
    if (bom_checked_) {
      // Whole: a token with a space after it, or the end of the pipe. Spaces
      // and comments are passed as they come, and a token longer than any
      // key is bad before it ends.
      next_ = skip_blanks(text_, next_, line_, in_comment_);
      const size_t end = token_end(text_, next_);
      const std::string_view token = std::string_view(text_).substr(next_, end - next_);
      if (token.empty() && pipe_.get() < 0) return true;
      if (token.size() > MAX_TOKEN || (!token.empty() && (end < text_.size() || pipe_.get() < 0))) {
        ScriptStep step;
        if (const Bad bad = parse_token(token, step); bad != Bad::NONE) {
          error = "line " + std::to_string(line_) + ": " + complaint(bad, token);
          return false;
        }
        can_end_ = can_end_ || ends_the_program(step);
        return true;
      }
    }
    if (next_ >= 4096) {  // let go of what has been played
      text_.erase(0, next_);
      checked_ -= std::min(checked_, next_);
      next_ = 0;
    }
    if (read_in_frame_ >= MAX_READ_PER_FRAME) {  // nothing typed in this frame; the next reads on
      interrupted_ = true;
      return true;
    }
    if (!wait_for_bytes()) {  // nothing typed in this frame: the run is ending
      interrupted_ = true;
      return true;
    }
    char buf[4096];
    const ssize_t n = ::read(pipe_.get(), buf, sizeof buf);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n < 0) {
      error = "line " + std::to_string(line_) +
              ": cannot read the rest of the script: " + std::strerror(errno);
      return false;
    }
    read_in_frame_ += static_cast<size_t>(n);
    text_.append(buf, static_cast<size_t>(n));
    if (n == 0) {
      pipe_.close();
    }
    const std::string_view unchecked = std::string_view(text_).substr(checked_);
    const size_t bad = not_utf8_at(unchecked, pipe_.get() < 0);
    if (bad != std::string_view::npos) {
      error = not_text(text_, checked_ + bad, next_, line_);
      return false;
    }
    // Up to the last ASCII byte, which no multi-byte sequence holds.
    size_t ascii = unchecked.size();
    while (ascii > 0 && static_cast<unsigned char>(unchecked[ascii - 1]) >= 0x80) --ascii;
    checked_ += pipe_.get() < 0 ? unchecked.size() : ascii;
  }
}

std::optional<ScriptStep> KeyScript::read_counting(size_t& at, size_t& line) const {
  const std::string_view token = next_token(text_, at, &line);
  if (token.empty()) return std::nullopt;
  ScriptStep step;
  parse_token(token, step);  // checked by fill()
  return step;
}

}  // namespace run
