// What the terminal can do, as data read once from its terminfo entry (the
// terminal named by TERM), and the choice of symbols and colours made from
// it, the locale and the environment.
//   colours: 24-bit where the entry has 256 and COLORTERM says truecolor or
//     24bit; else the entry's own 256, 16 or 8; none on a monochrome entry
//     or with NO_COLOR set to anything but the empty string
//   symbols: an image where the terminal answers that it draws one (kitty
//     graphics, else sixel); else braille in a UTF-8 locale; the half
//     blocks on the Linux console (TERM=linux), whose fonts have no braille;
//     ASCII in any other locale
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "displays/terminal/term_glyphs.h"

namespace displays {

enum class Colors : uint8_t { NONE, C8, C16, C256, DIRECT };

std::string_view colors_name(Colors colors);  // "none", "8", "16", "256", "24bit"
bool parse_colors(std::string_view name, Colors& colors);

// The bytes for each thing the picture needs; an empty string where the
// terminal has no such ability.
struct TermCaps {
  std::string name;                        // the entry read (TERM's, or vt100 for an unknown one)
  std::string enter_screen, leave_screen;  // the alternate screen
  std::string hide_cursor, show_cursor;
  std::string clear;  // clears the screen, cursor home
  std::string reset;  // all attributes off
  std::string bold, dim;
  std::string sync_begin, sync_end;  // synchronized output
  // Cursor addressing with decimal numbers: prefix ROW middle COLUMN suffix.
  std::string cup_prefix, cup_middle, cup_suffix;
  bool cup_one_based = true;
  int colors = 0;                           // the entry's number of colours (0: none)
  std::vector<std::string> set_foreground;  // for each of those colours
  std::vector<std::string> set_background;  // the same, where the entry has them

  // Appends the move to (row, column), both counted from 0.
  void move(int row, int column, std::string& out) const;
};

// Reads TERM's entry. An entry that is not in the database is drawn as a
// vt100 (cursor addressing only, no colour), which `note` then says; false
// with the reason when TERM is unset or the terminal has no cursor
// addressing (a hard-copy or dumb terminal).
bool read_term_caps(const char* term, TermCaps& caps, std::string& note, std::string& why);

struct TermChoice {
  Symbols symbols;
  Colors colors;
};

// What the environment says, as the choice reads it.
struct TermEnvironment {
  std::string term;         // TERM
  bool utf8_locale = true;  // the character set of LC_ALL / LC_CTYPE / LANG
  bool no_color = false;    // NO_COLOR set and not empty
  std::string colorterm;    // COLORTERM
};

TermEnvironment read_environment();

// What the terminal said when asked (nothing, when it did not answer in time).
struct TermAnswers {
  bool sixel = false;  // its device attributes list sixel graphics
  bool kitty = false;  // it accepted the kitty graphics query
};

// The automatic choice, unless `forced_*` names one (a forced colour count
// the entry lacks is written in the usual ECMA-48 / xterm form). Pixels only
// where the terminal said it draws them: kitty graphics before sixel.
TermChoice choose(const TermCaps& caps, const TermEnvironment& env, const TermAnswers& answers,
                  const Symbols* forced_symbols, const Colors* forced_colors);

// The terminal colour that shows 0xRRGGBB: an index of 8, 16 or 256 (the
// 8-colour index is the 16-colour one's, bright ones with bold); for DIRECT
// the RGB itself.
uint32_t terminal_color(uint32_t rgb, Colors colors);

// The bytes that set the foreground to `rgb` under `colors` (empty for NONE):
// the entry's own where it has that many colours, else the standard form.
std::string foreground(uint32_t rgb, Colors colors, const TermCaps& caps);
// The same for the background (never bold: the 8 colours' dark ones).
std::string background(uint32_t rgb, Colors colors, const TermCaps& caps);

}  // namespace displays
