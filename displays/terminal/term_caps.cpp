// The terminal's abilities from terminfo, and the choice of symbols and colours.
#include "displays/terminal/term_caps.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "displays/terminal/term_info.h"

namespace displays {
namespace {

// The 16 colours as xterm and the Linux console show them by default (the
// PC's own sixteen, in the terminal's order: black, red, green, yellow,
// blue, magenta, cyan, white, then the bright ones).
constexpr std::array<uint32_t, 16> ANSI = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

// Squared distance in RGB, at most 3 x 255 x 255 = 195075, which fits an int. It is only compared,
// so no root is needed.
int distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {16, 8, 0}) {
    const int c = channel(a, shift) - channel(b, shift);
    d += c * c;
  }
  return d;
}

// Returns 0 to 15 in the order of ANSI; on a tie the lower index stays.
int nearest_ansi(uint32_t rgb) {
  int best = 0;
  for (int i = 1; i < 16; ++i) {
    if (distance(rgb, ANSI[i]) < distance(rgb, ANSI[best])) best = i;
  }
  return best;
}

// The nearest colour of the 6 x 6 x 6 cube of the 256-colour palette.
int cube_index(uint32_t rgb) {
  // Each channel can be matched by itself because the cube holds every combination of the six
  // steps. The steps are uneven, so the nearest is searched for: 128 is 7 from 135 but 33 from 95
  // and gives level 2.
  auto level = [](int v) {
    constexpr std::array<int, 6> steps = {0, 95, 135, 175, 215, 255};
    int best = 0;
    for (int i = 1; i < 6; ++i) {
      if (std::abs(steps[i] - v) < std::abs(steps[best] - v)) best = i;
    }
    return best;
  };
  // The cube starts at index 16 and ends at 231, so the first 16 colours, which users often
  // redefine, and the grey ramp are not picked. 0xFF8000 has levels 5, 2 and 0 and gives 16 + 180
  // + 12 = 208.
  return 16 + 36 * level(channel(rgb, 16)) + 6 * level(channel(rgb, 8)) + level(channel(rgb, 0));
}

// A string capability without its padding delays ("$<5>"), which no
// terminal of today needs; empty where the entry lacks it.
std::string strip_padding(const char* s) {
  std::string out;
  // Terminfo lookups traditionally answer -1 as a pointer for a name that is not a string
  // capability; it must not be read as text.
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return out;
  for (const char* p = s; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        // Leaves p on the '>', which the loop's increment then steps over. A "$<" with no '>'
        // after it is kept as ordinary text.
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string plain(const char* name) { return strip_padding(terminfo::text(name)); }

std::string with_param(const char* name, int param) {
  const char* s = terminfo::text(name);
  // The null test comes before terminfo::with, so a lacking capability gives an empty string here
  // just as it does in plain.
  return s == nullptr ? std::string() : strip_padding(terminfo::with(s, param).c_str());
}

// Cursor addressing as decimal numbers around fixed text, found by asking
// the entry for two moves; false for any other kind.
bool read_cursor_addressing(TermCaps& caps) {
  const char* cup = terminfo::text("cup");
  if (cup == nullptr) return false;
  for (const bool one_based : {true, false}) {
    // The two numbers share no digits, so neither can be mistaken for the other. An ANSI entry
    // answers ESC [ 124 ; 4568 H, which the one-based pass splits into prefix "ESC [", middle ";"
    // and suffix "H".
    const std::string probe = strip_padding(terminfo::with(cup, 123, 4567).c_str());
    const std::string row = std::to_string(one_based ? 124 : 123);
    const std::string col = std::to_string(one_based ? 4568 : 4567);
    const size_t r = probe.find(row);
    // The column is searched for after the row, so an entry that sends the column first is not
    // accepted.
    const size_t c = r == std::string::npos ? r : probe.find(col, r + row.size());
    if (c == std::string::npos) continue;
    caps.cup_prefix = probe.substr(0, r);
    caps.cup_middle = probe.substr(r + row.size(), c - r - row.size());
    caps.cup_suffix = probe.substr(c + col.size());
    caps.cup_one_based = one_based;
    std::string check;
    // A second move with one-digit numbers, built by move itself, rejects entries that the probe
    // alone would let through, such as those padding numbers to a fixed width: "007" is not "7".
    caps.move(6, 8, check);
    if (check == strip_padding(terminfo::with(cup, 6, 8).c_str())) return true;
  }
  return false;
}

void append_sgr_color(int code, std::string& out) {
  out += "\x1b[";
  out += std::to_string(code);
  out += 'm';
}

}  // namespace

std::string_view colors_name(Colors colors) {
  switch (colors) {
    case Colors::NONE:
      return "none";
    case Colors::C8:
      return "8";
    case Colors::C16:
      return "16";
    case Colors::C256:
      return "256";
    case Colors::DIRECT:
      return "24bit";
  }
  return "";
}

// Accepts exactly the names colors_name gives, case included, and leaves `colors` untouched on
// false. A new Colors value has to be added to this list as well as to that switch.
bool parse_colors(std::string_view name, Colors& colors) {
  for (Colors c : {Colors::NONE, Colors::C8, Colors::C16, Colors::C256, Colors::DIRECT}) {
    if (name == colors_name(c)) {
      colors = c;
      return true;
    }
  }
  return false;
}

// Row and column count from 0 at the top left, whatever the terminal uses: on a one-based terminal
// move(0, 0) sends 1 and 1.
void TermCaps::move(int row, int column, std::string& out) const {
  const int base = cup_one_based ? 1 : 0;
  out += cup_prefix;
  out += std::to_string(row + base);
  out += cup_middle;
  out += std::to_string(column + base);
  out += cup_suffix;
}

bool read_term_caps(const char* term, TermCaps& caps, std::string& note, std::string& why) {
  if (term == nullptr || *term == '\0') {
    why = "TERM is not set, so the terminal's abilities are unknown";
    return false;
  }
  caps = TermCaps{};
  caps.name = term;
  if (!terminfo::load(term)) {
    // Not in the database: every terminal of today understands a vt100's
    // cursor moves, so the picture is drawn with those alone.
    if (!terminfo::load("vt100")) {
      why = std::string("the terminal type TERM=") + term +
            " is not in the terminfo database (nor is vt100)";
      return false;
    }
    note = std::string("the terminal type TERM=") + term +
           " is not in the terminfo database: drawn as a vt100 (no colour)";
    caps.name = "vt100";
  }
  if (terminfo::flag("hc") || terminfo::flag("gn") || !read_cursor_addressing(caps)) {
    why = std::string("the terminal (TERM=") + term + ") has no cursor addressing";
    terminfo::unload();
    return false;
  }
  caps.enter_screen = plain("smcup");
  caps.leave_screen = plain("rmcup");
  caps.hide_cursor = plain("civis");
  caps.show_cursor = plain("cnorm");
  caps.clear = plain("clear");
  if (caps.clear.empty()) {
    caps.clear = plain("home") + plain("ed");
  }
  caps.reset = plain("sgr0");
  caps.bold = plain("bold");
  caps.dim = plain("dim");
  if (terminfo::text("Sync") != nullptr) {
    // Its parameter is 1 to begin and 2 to end (kitty's entry writes it as
    // the number of its DCS, which knows no 0).
    caps.sync_begin = with_param("Sync", 1);
    caps.sync_end = with_param("Sync", 2);
  } else if (caps.enter_screen.find("\x1b[?1049h") != std::string::npos) {
    // xterm's kind, which ignores private modes it does not know: ask for
    // synchronized output in case the terminal has it.
    caps.sync_begin = "\x1b[?2026h";
    caps.sync_end = "\x1b[?2026l";
  }
  const int colors = terminfo::number("colors");
  const char* setaf = terminfo::text("setaf");
  const char* setab = terminfo::text("setab");
  if (colors >= 8 && setaf != nullptr) {
    caps.colors = std::min(colors, 256);
    for (int i = 0; i < caps.colors; ++i) {
      caps.set_foreground.push_back(strip_padding(terminfo::with(setaf, i).c_str()));
      if (setab != nullptr) {
        caps.set_background.push_back(strip_padding(terminfo::with(setab, i).c_str()));
      }
    }
  }
  terminfo::unload();
  return true;
}

TermEnvironment read_environment() {
  TermEnvironment env;
  const char* term = std::getenv("TERM");
  env.term = term != nullptr ? term : "";
  const char* no_color = std::getenv("NO_COLOR");
  // Set but empty counts as not set.
  env.no_color = no_color != nullptr && *no_color != '\0';
  const char* colorterm = std::getenv("COLORTERM");
  env.colorterm = colorterm != nullptr ? colorterm : "";
  // The locale's character set, without changing the program's locale.
  if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    env.utf8_locale = std::strcmp(nl_langinfo_l(CODESET, loc), "UTF-8") == 0;
    freelocale(loc);
  } else {
    // A locale that is not installed: its name still says what the terminal sends.
    std::string name;
    // The order in which POSIX lets these variables override each other; the first that is not
    // empty decides, even if a later one names UTF-8.
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      const char* v = std::getenv(var);
      if (v != nullptr && *v != '\0') {
        name = v;
        break;
      }
    }
    // Lower case lets one search find both "UTF-8" and "utf-8". The unsigned char matters because
    // tolower is undefined for negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    env.utf8_locale =
        name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
  }
  return env;
}

TermChoice choose(const TermCaps& caps, const TermEnvironment& env, const TermAnswers& answers,
                  const Symbols* forced_symbols, const Colors* forced_colors) {
  // Symbols and colours are settled separately, each by the first rule that applies. Braille and
  // no colour are what remains when none does.
  TermChoice c{Symbols::BRAILLE, Colors::NONE};
  const bool console = env.term == "linux" || env.term.starts_with("linux-");
  // A forced choice beats what the terminal answered, and an answer beats the locale, since images
  // need no character set.
  if (forced_symbols != nullptr) {
    c.symbols = *forced_symbols;
  } else if (answers.kitty) {
    c.symbols = Symbols::KITTY;
  } else if (answers.sixel) {
    c.symbols = Symbols::SIXEL;
  } else if (!env.utf8_locale) {
    c.symbols = Symbols::ASCII;
  } else if (console) {
    c.symbols = Symbols::BLOCKS;
  }
  if (forced_colors != nullptr) {
    c.colors = *forced_colors;
  } else if (env.no_color) {
    c.colors = Colors::NONE;
  } else if (caps.colors >= 256) {
    // COLORTERM is heeded only where the entry has 256 colours: "truecolor" with a 16-colour entry
    // still gives C16.
    c.colors =
        (env.colorterm == "truecolor" || env.colorterm == "24bit") ? Colors::DIRECT : Colors::C256;
  } else if (caps.colors >= 16) {
    c.colors = Colors::C16;
  } else if (caps.colors >= 8) {
    c.colors = Colors::C8;
  }
  return c;
}

// What the number means depends on `colors`: an index from 0 to 15 for C8 and C16, from 16 to 231
// for C256, the colour itself for DIRECT. C8 also gets 8 to 15, which color_code turns into a
// normal colour, in bold for a foreground.
uint32_t terminal_color(uint32_t rgb, Colors colors) {
  switch (colors) {
    case Colors::NONE:
      return 0;
    case Colors::C8:
    case Colors::C16:
      return static_cast<uint32_t>(nearest_ansi(rgb));
    case Colors::C256:
      return static_cast<uint32_t>(cube_index(rgb));
    case Colors::DIRECT:
      return rgb & 0xFFFFFF;
  }
  return 0;
}

namespace {

// The bytes that set the foreground (or the background) to `rgb`.
std::string color_code(uint32_t rgb, Colors colors, const TermCaps& caps, bool back) {
  std::string out;
  const uint32_t n = terminal_color(rgb, colors);
  const std::vector<std::string>& table = back ? caps.set_background : caps.set_foreground;
  auto entry = [&](uint32_t i) -> const std::string* {
    // Null for an index past the table or an empty string; the cases below then write the standard
    // SGR sequence instead.
    return i < table.size() && !table[i].empty() ? &table[i] : nullptr;
  };
  const int base = back ? 40 : 30;
  switch (colors) {
    case Colors::NONE:
      break;
    case Colors::C8: {
      // Bright foregrounds are the normal ones in bold, as on the console;
      // the reset first, since bold is turned off by nothing else.
      if (!back) {
        // The reset can also drop a background set earlier, so in this mode the foreground has to
        // be written before the background.
        out += caps.reset;
        if (n >= 8) out += caps.bold;
      }
      // Backgrounds have no bold to brighten them, so a bright one comes out as its normal colour:
      // index 9 becomes 1, code 41.
      if (const std::string* e = entry(n & 7)) {
        out += *e;
      } else {
        append_sgr_color(base + static_cast<int>(n & 7), out);
      }
      break;
    }
    case Colors::C16:
      // A smaller table may hold only the first eight colours, so it is passed over as a whole and
      // all sixteen come from one scheme.
      if (const std::string* e = caps.colors >= 16 ? entry(n) : nullptr) {
        out += *e;
      } else {
        // Bright colours have their own codes 60 above the normal ones: index 9 gives 91 as a
        // foreground and 101 as a background.
        append_sgr_color(n < 8 ? base + static_cast<int>(n) : base + 60 + static_cast<int>(n - 8),
                         out);
      }
      break;
    case Colors::C256:
      // With fewer than 256 colours the entry's index may name another colour, as in 88-colour
      // terminals, so the explicit form is sent: 208 becomes 38;5;208, or 48;5;208 behind the
      // text.
      if (const std::string* e = caps.colors >= 256 ? entry(n) : nullptr) {
        out += *e;
      } else {
        out += "\x1b[" + std::to_string(base + 8) + ";5;" + std::to_string(n) + "m";
      }
      break;
    case Colors::DIRECT:
      out += "\x1b[" + std::to_string(base + 8) + ";2;" + std::to_string(channel(n, 16)) + ";" +
             std::to_string(channel(n, 8)) + ";" + std::to_string(channel(n, 0)) + "m";
      break;
  }
  return out;
}

}  // namespace

std::string foreground(uint32_t rgb, Colors colors, const TermCaps& caps) {
  return color_code(rgb, colors, caps, false);
}

std::string background(uint32_t rgb, Colors colors, const TermCaps& caps) {
  return color_code(rgb, colors, caps, true);
}

}  // namespace displays
