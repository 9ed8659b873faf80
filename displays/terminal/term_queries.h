// What the terminal sends, and what it is asked: whether it draws kitty
// graphics or sixel, and its text area in pixels, with a bounded wait for
// the answers (a terminal that has not answered by then is drawn in cells;
// its late answers are dropped as answers, never typed as keys).
#pragma once

#include <cstdint>
#include <vector>

#include "displays/terminal/term_caps.h"
#include "displays/terminal/term_input.h"

namespace displays::tty {

// ESCDELAY as curses reads it: milliseconds (at most 10 s), where set to a
// number; the default where unset, empty or not a number.
uint64_t esc_delay_ms(const char* value);

uint64_t now_ms();

// Everything the terminal has sent, decoded into `events`.
void read_input(TermDecoder& decoder, std::vector<TermEvent>& events);

// The answers of the wait: what it draws, its text area in pixels and its
// largest sixel image (0 where it did not say).
struct Asked {
  TermAnswers answers;
  int width = 0, height = 0;
  int graphics_width = 0, graphics_height = 0;
};

// Asks the terminal what it draws (kitty graphics where `kitty`, the text
// area in pixels where `pixel_size`) and waits a bounded time for the
// answers; keys typed meanwhile stay in `events` for the frame loop.
Asked ask(bool kitty, bool pixel_size, TermDecoder& decoder, std::vector<TermEvent>& events);
// Asks a terminal that draws sixel its largest image, into `asked`, with
// the same bounded wait.
void ask_graphics_size(TermDecoder& decoder, std::vector<TermEvent>& events, Asked& asked);

// Asks for the text area in pixels again; the answer comes as an event.
void ask_pixel_size();

}  // namespace displays::tty
