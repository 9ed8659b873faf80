// The terminal's answers to what it draws, read within a bounded wait.
#include "displays/terminal/term_queries.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>

#include "displays/terminal/term_tty.h"

namespace displays::tty {
namespace {

using Clock = std::chrono::steady_clock;
// How long the terminal has to answer what it draws.
constexpr auto ANSWER_WAIT = std::chrono::milliseconds(300);
// The kitty graphics query (a 1 x 1 image that is not kept), then the text
// area's size in pixels, then the device attributes, which every terminal
// of today answers, last: answers come in order, so theirs ends the wait.
// Of a terminal that draws sixel, the largest image (XTSMGRAPHICS) is asked
// after, the same way (asked of every terminal, it shows in some as text).
constexpr std::string_view KITTY_QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view PIXELS_QUERY = "\x1b[14t";
constexpr std::string_view GRAPHICS_QUERY = "\x1b[?2;1;0S";
constexpr std::string_view ATTRIBUTES_QUERY = "\x1b[c";

// Writes the questions `q`, the device attributes last, and reads the
// answers into `asked` until theirs comes or the wait is over.
void wait_for_answers(const std::string& q, TermDecoder& decoder, std::vector<TermEvent>& events,
                      Asked& asked);

}  // namespace

uint64_t esc_delay_ms(const char* v) {
  if (v == nullptr || *v == '\0') return TermDecoder::DEFAULT_ESC_TIMEOUT_MS;
  char* end = nullptr;
  const long ms = std::strtol(v, &end, 10);
  if (*end != '\0' || ms < 0) return TermDecoder::DEFAULT_ESC_TIMEOUT_MS;
  return static_cast<uint64_t>(std::min(ms, 10'000L));
}

uint64_t now_ms() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

void read_input(TermDecoder& decoder, std::vector<TermEvent>& events) {
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(fd(), buf, sizeof buf);
    if (n <= 0) break;
    decoder.feed(std::string_view(buf, static_cast<size_t>(n)), now_ms(), events);
    if (n < static_cast<ssize_t>(sizeof buf)) break;
  }
  decoder.idle(now_ms(), events);
}

Asked ask(bool kitty, bool pixel_size, TermDecoder& decoder, std::vector<TermEvent>& events) {
  std::string q;
  if (kitty) q += KITTY_QUERY;
  if (pixel_size) q += PIXELS_QUERY;
  q += ATTRIBUTES_QUERY;
  Asked asked;
  wait_for_answers(q, decoder, events, asked);
  return asked;
}

void ask_graphics_size(TermDecoder& decoder, std::vector<TermEvent>& events, Asked& asked) {
  wait_for_answers(std::string(GRAPHICS_QUERY) + std::string(ATTRIBUTES_QUERY), decoder, events,
                   asked);
}

namespace {

void wait_for_answers(const std::string& q, TermDecoder& decoder, std::vector<TermEvent>& events,
                      Asked& asked) {
  write_all(q);
  decoder.expect_answers(now_ms() + static_cast<uint64_t>(ANSWER_WAIT.count()));
  const auto deadline = Clock::now() + ANSWER_WAIT;
  for (bool attributes = false; !attributes;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    struct pollfd p = {fd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) break;
    const size_t seen = events.size();
    read_input(decoder, events);
    for (size_t i = seen; i < events.size(); ++i) {
      const TermEvent& e = events[i];
      if (e.kind == TermEvent::ATTRIBUTES) {
        asked.answers.sixel = e.a != 0;
        attributes = true;
      } else if (e.kind == TermEvent::KITTY) {
        asked.answers.kitty = e.a != 0;
      } else if (e.kind == TermEvent::WINDOW_PIXELS) {
        asked.width = e.a;
        asked.height = e.b;
      } else if (e.kind == TermEvent::GRAPHICS_SIZE) {
        asked.graphics_width = e.a;
        asked.graphics_height = e.b;
      }
    }
  }
}

}  // namespace

void ask_pixel_size() { write_all(PIXELS_QUERY.data(), PIXELS_QUERY.size()); }

}  // namespace displays::tty
