// The terminal picture: its size and place, the cell characters of each
// kind, dots that never vanish, the colours a terminal has, the abilities
// read from terminfo, the bytes each kind of terminal is sent, pictures
// written as their changes only (and the screen they leave the same as the
// whole picture's), and the notice on a terminal too small.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "displays/terminal/cell_screen.h"
#include "displays/terminal/term_caps.h"
#include "displays/terminal/term_glyphs.h"
#include "pc/keyboard/keyboard.h"
#include "pc/keyboard/pc_keys.h"
#include "scope/main_program.h"
#include "term_screen.h"
#include "test_support.h"

namespace {

using displays::CellScreen;
using displays::Colors;
using displays::Symbols;
using displays::TermCaps;
using displays::TermChoice;

constexpr Symbols ALL_SYMBOLS[] = {Symbols::BRAILLE, Symbols::BLOCKS, Symbols::ASCII};

TermCaps caps_of(const char* term) {
  TermCaps caps;
  std::string note, why;
  EXPECT_TRUE(displays::read_term_caps(term, caps, note, why)) << term << ": " << why;
  return caps;
}

// A line of UTF-8 text as its characters, one string each.
std::vector<std::string> characters(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// The cells a screen shows something in after `out`.
int lit_cells(const std::string& out, int cols, int rows) {
  int n = 0;
  for (const std::string& line : test::screen_text(out, cols, rows)) {
    for (const std::string& c : characters(line)) n += c != " ";
  }
  return n;
}

std::string glyph(Symbols symbols, uint8_t pattern) {
  std::string s;
  displays::append_glyph(symbols, pattern, s);
  return s;
}

// Cells of 1:2 where the terminal does not say their size; where it does,
// the picture is 4:3 in its pixels (9 x 19: 84 x 30 cells are 756 x 570).
TEST(CellScreen, LargestFourByThreePictureThatFits) {
  const struct {
    int cols, rows, cw, ch, pic_cols, pic_rows;
  } cases[] = {{80, 24, 0, 0, 64, 24},    {200, 60, 0, 0, 160, 60}, {40, 12, 0, 0, 32, 12},
               {100, 30, 0, 0, 80, 30},   {64, 60, 0, 0, 64, 24},   {300, 20, 0, 0, 53, 20},
               {80, 24, 10, 20, 64, 24},  {100, 30, 9, 19, 84, 30}, {80, 24, 9, 19, 68, 24},
               {84, 60, 9, 19, 82, 29},   {80, 24, 8, 8, 32, 24},   {80, 24, 20, 10, 64, 24},
               {80, 24, 1, 65535, 64, 24}};
  for (const auto& c : cases) {
    const displays::CellLayout l = displays::cell_layout(c.cols, c.rows, c.cw, c.ch);
    EXPECT_EQ(l.cols, c.pic_cols) << c.cols << "x" << c.rows << " of " << c.cw << "x" << c.ch;
    EXPECT_EQ(l.rows, c.pic_rows) << c.cols << "x" << c.rows << " of " << c.cw << "x" << c.ch;
    EXPECT_EQ(l.left, (c.cols - c.pic_cols) / 2);
    EXPECT_EQ(l.top, (c.rows - c.pic_rows) / 2);
    EXPECT_FALSE(displays::too_small(c.cols, c.rows));
  }
}

TEST(CellGlyphs, EveryPatternWithADotShowsOneAndTheTablesAreTheKindsOwn) {
  for (Symbols symbols : ALL_SYMBOLS) {
    const int patterns =
        1 << (displays::cell_grid(symbols).dots_x * displays::cell_grid(symbols).dots_y);
    EXPECT_EQ(glyph(symbols, 0), " ");
    for (int p = 1; p < patterns; ++p) {
      const std::string g = glyph(symbols, static_cast<uint8_t>(p));
      ASSERT_EQ(characters(g).size(), 1u);
      EXPECT_NE(g, " ") << displays::symbols_name(symbols) << " " << p;
      if (symbols == Symbols::ASCII) {
        EXPECT_LT(static_cast<unsigned char>(g[0]), 0x80);
      }
      if (symbols == Symbols::BLOCKS) {
        // Only the half and full blocks, which every console font has.
        EXPECT_NE(std::string("\u2580\u2584\u2588\u258C\u2590").find(g), std::string::npos) << p;
      }
      if (symbols == Symbols::BRAILLE) {
        const unsigned cp = 0x2800u + static_cast<unsigned>(p);  // Unicode's braille block
        EXPECT_EQ(g, std::string({static_cast<char>(0xE0 | (cp >> 12)),
                                  static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                                  static_cast<char>(0x80 | (cp & 0x3F))}));
      }
    }
  }
  // The dots of a 2 x 2 cell: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
  const struct {
    uint8_t pattern;
    const char *blocks, *ascii;
  } cases[] = {{3, "\u2580", "-"},  {12, "\u2584", "_"}, {5, "\u258C", "|"}, {10, "\u2590", "|"},
               {6, "\u2588", "/"},  {9, "\u2588", "\\"}, {1, "\u2580", "`"}, {8, "\u2584", "."},
               {15, "\u2588", "#"}, {7, "\u2588", "+"}};
  for (const auto& c : cases) {
    EXPECT_EQ(glyph(Symbols::BLOCKS, c.pattern), c.blocks) << int{c.pattern};
    EXPECT_EQ(glyph(Symbols::ASCII, c.pattern), c.ascii) << int{c.pattern};
  }
  EXPECT_EQ(glyph(Symbols::BRAILLE, 0x81), "\u2881");
}

// Every lit pixel shows as a lit dot at every size, small ones included, in every kind.
TEST(CellScreen, OnePixelLinesNeverVanish) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::LIGHTGREEN);
  G->LINE(0, 0, 639, 349);
  G->LINE(5, 200, 5, 210);
  G->LINE(100, 7, 500, 7);
  for (Symbols symbols : ALL_SYMBOLS) {
    const displays::CellGrid grid = displays::cell_grid(symbols);
    for (const auto& [cols, rows] : {std::pair{40, 12}, {80, 24}, {200, 60}, {400, 120}}) {
      CellScreen s(caps_of("vt100"), {symbols, Colors::NONE});
      s.resize(cols, rows);
      const displays::CellLayout l = displays::cell_layout(cols, rows);
      const int dots_x = grid.dots_x * l.cols, dots_y = grid.dots_y * l.rows;
      std::string out;
      s.encode(G->page(0), out);
      const auto lines = test::screen_text(out, cols, rows);
      const int left = l.left, top = l.top;
      for (const auto& [x, y] : test::pixels_of(G->page(0), pc::LIGHTGREEN)) {
        // The dot over this pixel: the last whose first pixel is not past it.
        int dx = 0, dy = 0;
        while ((dx + 1) * 640 / dots_x <= x) ++dx;
        while ((dy + 1) * 350 / dots_y <= y) ++dy;
        const auto cells = characters(lines[static_cast<size_t>(top + dy / grid.dots_y)]);
        const size_t at = static_cast<size_t>(left + dx / grid.dots_x);
        ASSERT_LT(at, cells.size()) << x << "," << y << " at " << cols << "x" << rows;
        // The cell shows a pattern with this dot lit.
        const uint8_t bit = displays::dot_bit(symbols, dx % grid.dots_x, dy % grid.dots_y);
        bool shown = false;
        for (int p = 1; p < (1 << (grid.dots_x * grid.dots_y)); ++p) {
          shown = shown || ((p & bit) != 0 && glyph(symbols, static_cast<uint8_t>(p)) == cells[at]);
        }
        EXPECT_TRUE(shown) << displays::symbols_name(symbols) << " " << x << "," << y << " at "
                           << cols << "x" << rows;
      }
    }
  }
}

TEST(TermColors, ThePagesColoursAsTheNearestTheTerminalHas) {
  // The trace stays green and the graticule white with any number of colours.
  const struct {
    uint32_t rgb;
    uint32_t c256, c16;
  } cases[] = {{0x55FF55, 83, 10}, {0xFFFFFF, 231, 15}, {0x000000, 16, 0},
               {0x0000AA, 19, 4},  {0xAA5500, 130, 3},  {0x555555, 59, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(displays::terminal_color(c.rgb, Colors::C256), c.c256) << std::hex << c.rgb;
    EXPECT_EQ(displays::terminal_color(c.rgb, Colors::C16), c.c16) << std::hex << c.rgb;
    EXPECT_EQ(displays::terminal_color(c.rgb, Colors::C8), c.c16) << std::hex << c.rgb;
    EXPECT_EQ(displays::terminal_color(c.rgb, Colors::DIRECT), c.rgb);
  }
  const TermCaps xterm = caps_of("xterm");
  EXPECT_EQ(displays::foreground(0x55FF55, Colors::C8, xterm), xterm.reset + "\x1b[1m\x1b[32m")
      << "a bright colour of eight is the colour in bold";
  EXPECT_EQ(displays::foreground(0x00AA00, Colors::C8, xterm), xterm.reset + "\x1b[32m");
  EXPECT_EQ(displays::foreground(0x55FF55, Colors::C16, xterm), "\x1b[92m");
  EXPECT_EQ(displays::foreground(0x55FF55, Colors::C256, xterm), "\x1b[38;5;83m");
  EXPECT_EQ(displays::foreground(0x55FF55, Colors::DIRECT, xterm), "\x1b[38;2;85;255;85m");
  EXPECT_EQ(displays::foreground(0x55FF55, Colors::NONE, xterm), "");
  EXPECT_EQ(displays::foreground(0x55FF55, Colors::C256, caps_of("xterm-256color")),
            "\x1b[38;5;83m");
}

TEST(TermCaps, ReadFromTerminfo) {
  const TermCaps x256 = caps_of("xterm-256color");
  EXPECT_EQ(x256.colors, 256);
  EXPECT_NE(x256.enter_screen.find("\x1b[?1049h"), std::string::npos);
  EXPECT_EQ(x256.hide_cursor, "\x1b[?25l");
  std::string move;
  x256.move(0, 0, move);
  x256.move(23, 79, move);
  EXPECT_EQ(move, "\x1b[1;1H\x1b[24;80H");

  const TermCaps vt100 = caps_of("vt100");
  EXPECT_EQ(vt100.colors, 0);
  EXPECT_EQ(vt100.enter_screen, "") << "no alternate screen";
  EXPECT_EQ(vt100.hide_cursor, "");
  EXPECT_EQ(vt100.sync_begin, "");
  EXPECT_EQ(vt100.clear, "\x1b[H\x1b[J") << "without its padding";
  move.clear();
  vt100.move(4, 9, move);
  EXPECT_EQ(move, "\x1b[5;10H");

  const TermCaps linux_console = caps_of("linux");
  EXPECT_EQ(linux_console.colors, 8);
  EXPECT_EQ(linux_console.sync_begin, "");
  EXPECT_EQ(linux_console.enter_screen, "");

  EXPECT_EQ(caps_of("xterm-mono").colors, 0);

  // Synchronized output: the entry's Sync with 1 and 2 where it has one
  // (kitty's a DCS, foot's the private mode), else xterm's private mode.
  const struct {
    const char *term, *begin, *end;
  } syncs[] = {
      {"xterm-kitty", "\x1bP=1s\x1b\\", "\x1bP=2s\x1b\\"},
      {"foot", "\x1b[?2026h", "\x1b[?2026l"},
      {"xterm-256color", "\x1b[?2026h", "\x1b[?2026l"},
  };
  for (const auto& c : syncs) {
    const TermCaps caps = caps_of(c.term);
    EXPECT_EQ(caps.name, c.term) << "the entry is in the database (scripts/deps.sh --test)";
    EXPECT_EQ(caps.sync_begin, c.begin) << c.term;
    EXPECT_EQ(caps.sync_end, c.end) << c.term;
  }

  const struct {
    const char* term;
    bool ok;
    const char *why, *note;
  } cases[] = {
      {"dumb", false, "the terminal (TERM=dumb) has no cursor addressing", ""},
      {nullptr, false, "TERM is not set, so the terminal's abilities are unknown", ""},
      {"", false, "TERM is not set, so the terminal's abilities are unknown", ""},
      {"no-such-terminal", true, "",
       "the terminal type TERM=no-such-terminal is not in the terminfo database: drawn as a vt100 "
       "(no colour)"},
  };
  for (const auto& c : cases) {
    TermCaps caps;
    std::string note, why;
    EXPECT_EQ(displays::read_term_caps(c.term, caps, note, why), c.ok) << c.why;
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(note, c.note);
  }
}

TEST(TermChoice, SymbolsAndColoursByTerminalLocaleAndEnvironment) {
  const Symbols ascii = Symbols::ASCII;
  const Colors none = Colors::NONE, c256 = Colors::C256;
  const struct {
    const char* term;
    int colors;
    bool utf8, no_color;
    const char* colorterm;
    const Symbols* forced_symbols;
    const Colors* forced_colors;
    Symbols symbols;
    Colors expected;
  } cases[] = {
      {"xterm-256color", 256, true, false, "", nullptr, nullptr, Symbols::BRAILLE, Colors::C256},
      {"xterm-256color", 256, true, false, "truecolor", nullptr, nullptr, Symbols::BRAILLE,
       Colors::DIRECT},
      {"xterm-256color", 256, true, false, "24bit", nullptr, nullptr, Symbols::BRAILLE,
       Colors::DIRECT},
      {"xterm", 8, true, false, "truecolor", nullptr, nullptr, Symbols::BRAILLE, Colors::C8},
      {"xterm-16color", 16, true, false, "", nullptr, nullptr, Symbols::BRAILLE, Colors::C16},
      {"vt100", 0, true, false, "", nullptr, nullptr, Symbols::BRAILLE, Colors::NONE},
      {"linux", 8, true, false, "", nullptr, nullptr, Symbols::BLOCKS, Colors::C8},
      {"linux-16color", 16, true, false, "", nullptr, nullptr, Symbols::BLOCKS, Colors::C16},
      {"linux", 8, false, false, "", nullptr, nullptr, Symbols::ASCII, Colors::C8},
      {"xterm-256color", 256, false, false, "", nullptr, nullptr, Symbols::ASCII, Colors::C256},
      {"xterm-256color", 256, true, true, "truecolor", nullptr, nullptr, Symbols::BRAILLE,
       Colors::NONE},
      {"xterm-256color", 256, true, true, "", &ascii, &c256, Symbols::ASCII, Colors::C256},
      {"linux", 8, true, false, "", nullptr, &none, Symbols::BLOCKS, Colors::NONE},
  };
  for (const auto& c : cases) {
    TermCaps caps;
    caps.colors = c.colors;
    const displays::TermEnvironment env{c.term, c.utf8, c.no_color, c.colorterm};
    const TermChoice got = displays::choose(caps, env, {}, c.forced_symbols, c.forced_colors);
    EXPECT_EQ(got.symbols, c.symbols) << c.term << " utf8 " << c.utf8;
    EXPECT_EQ(got.colors, c.expected) << c.term << " " << c.colors << " no_color " << c.no_color;
  }
}

// The scope's own picture (the trace under the graticule), for a whole frame.
std::unique_ptr<pc::Graph> scope_like_page() {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::LIGHTGREEN);
  for (int a = 0; a < 360; a += 5) {
    G->LINE(static_cast<int16_t>(320 + 150 * std::cos(a * 0.0174533)),
            static_cast<int16_t>(175 + 100 * std::sin(a * 0.0174533)),
            static_cast<int16_t>(320 + 150 * std::cos((a + 5) * 0.0174533)),
            static_cast<int16_t>(175 + 100 * std::sin((a + 5) * 0.0174533)));
  }
  G->SETCOLOR(pc::WHITE);
  G->RECTANGLE(0, 0, 639, 349);
  G->LINE(0, 175, 639, 175);
  G->LINE(320, 0, 320, 349);
  return G;
}

// Whether the bytes set a colour (any SGR parameter of 30-49 or 90-107).
bool sets_a_color(const std::string& out) {
  static const std::regex sgr("\x1b\\[([0-9;]*)m");
  for (auto m = std::sregex_iterator(out.begin(), out.end(), sgr); m != std::sregex_iterator();
       ++m) {
    std::string params = (*m)[1];
    for (size_t at = 0; at <= params.size();) {
      const size_t end = std::min(params.find(';', at), params.size());
      const int p = end > at ? std::stoi(params.substr(at, end - at)) : 0;
      if ((p >= 30 && p <= 49) || (p >= 90 && p <= 107)) return true;
      if (p == 38 || p == 48) break;  // the rest are its colour's
      at = end + 1;
    }
  }
  return false;
}

// Each kind of terminal is sent only what it has.
TEST(CellScreen, EachKindOfTerminalIsSentOnlyWhatItHas) {
  const std::regex many_colors("\x1b\\[[0-9;]*[34]8;[25];");
  const std::regex private_mode("\x1b\\[\\?");
  const std::regex braille("\xe2[\xa0-\xa3]");
  const struct {
    const char* term;
    TermChoice choice;
    bool color, many, private_modes, high_bytes, braille;
  } cases[] = {
      {"xterm-256color", {Symbols::BRAILLE, Colors::C256}, true, true, true, true, true},
      {"xterm", {Symbols::BRAILLE, Colors::C8}, true, false, true, true, true},
      {"vt100", {Symbols::BRAILLE, Colors::NONE}, false, false, false, true, true},
      {"linux", {Symbols::BLOCKS, Colors::C8}, true, false, false, true, false},
      {"xterm-256color", {Symbols::ASCII, Colors::C256}, true, true, true, false, false},
      {"xterm-256color", {Symbols::BRAILLE, Colors::NONE}, false, false, true, true, true},
  };
  auto G = scope_like_page();
  for (const auto& c : cases) {
    CellScreen s(caps_of(c.term), c.choice);
    s.resize(80, 30);
    std::string out;
    s.encode(G->page(0), out);
    const std::string name = std::string(c.term) + " " +
                             std::string(displays::symbols_name(c.choice.symbols)) + " " +
                             std::string(displays::colors_name(c.choice.colors));
    EXPECT_EQ(sets_a_color(out), c.color) << name;
    EXPECT_EQ(std::regex_search(out, many_colors), c.many) << name;
    EXPECT_EQ(std::regex_search(out, private_mode), c.private_modes) << name;
    EXPECT_EQ(std::any_of(out.begin(), out.end(), [](char b) { return (b & 0x80) != 0; }),
              c.high_bytes)
        << name;
    EXPECT_EQ(std::regex_search(out, braille), c.braille) << name;
    EXPECT_GT(lit_cells(out, 80, 30), 200) << name << ": the border alone is 2 x 64 + 2 x 24 cells";
  }
}

// Where colours are used, every cell of the picture is on the page's black,
// blanks too, so a light terminal shows the picture as the page is; with no
// colour, nothing is (the graticule then in the terminal's own colours).
TEST(CellScreen, ThePicturesBackgroundIsThePagesWhereColoursAre) {
  const struct {
    const char* term;
    Colors colors;
    const char* background;
  } cases[] = {{"xterm-256color", Colors::DIRECT, "\x1b[48;2;0;0;0m"},
               {"xterm-256color", Colors::C256, "\x1b[48;5;16m"},
               {"xterm-256color", Colors::C16, "\x1b[40m"},
               {"xterm", Colors::C8, "\x1b[40m"},
               {"linux", Colors::C8, "\x1b[40m"},
               {"xterm-256color", Colors::NONE, nullptr},
               {"vt100", Colors::NONE, nullptr}};
  auto G = scope_like_page();
  for (const auto& c : cases) {
    CellScreen s(caps_of(c.term), {Symbols::BRAILLE, c.colors});
    s.resize(80, 30);
    std::string out;
    s.encode(G->page(0), out);
    test::TermScreen screen(80, 30);
    screen.feed(out);
    const displays::CellLayout l = displays::cell_layout(80, 30);
    const auto backgrounds = screen.backgrounds();
    const std::string name = std::string(c.term) + " " + std::string(colors_name(c.colors));
    for (int r = 0; r < 30; ++r) {
      for (int col = 0; col < 80; ++col) {
        const bool inside =
            r >= l.top && r < l.top + l.rows && col >= l.left && col < l.left + l.cols;
        EXPECT_EQ(backgrounds[r][col], inside && c.background != nullptr ? '#' : '.')
            << name << " at " << r << "," << col;
      }
    }
    if (c.background != nullptr) {
      EXPECT_NE(out.find(c.background), std::string::npos) << name;
    }
  }
}

TEST(CellScreen, CellTakesItsBrightestPixelsColour) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::LIGHTGREEN);
  G->LINE(0, 100, 639, 100);
  G->SETCOLOR(pc::WHITE);
  G->LINE(0, 101, 639, 101);
  CellScreen s(caps_of("xterm-256color"), {Symbols::BRAILLE, Colors::DIRECT});
  s.resize(80, 24);
  std::string out;
  s.encode(G->page(0), out);
  EXPECT_NE(out.find("\x1b[38;2;255;255;255m"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[38;2;85;255;85m"), std::string::npos) << "white wins over green";
}

TEST(CellScreen, ACellOfDotsOfTwoColoursTakesTheBrighterInEitherOrder) {
  // At 64 x 24 a dot covers 5 x 3.6 pixels and a cell 2 x 4 dots: (0, 0)
  // and (5, 10) are two dots of the first cell (its top left and bottom
  // right), scanned in that order.
  const struct {
    uint8_t first, second;
  } cases[] = {{pc::WHITE, pc::LIGHTGREEN}, {pc::LIGHTGREEN, pc::WHITE}};
  for (const auto& c : cases) {
    auto G = test::graph_in_graphics_mode();
    G->SETCOLOR(c.first);
    G->LINE(0, 0, 0, 0);
    G->SETCOLOR(c.second);
    G->LINE(5, 10, 5, 10);
    CellScreen s(caps_of("xterm-256color"), {Symbols::BRAILLE, Colors::DIRECT});
    s.resize(64, 24);
    std::string out;
    s.encode(G->page(0), out);
    EXPECT_NE(out.find("\x1b[38;2;255;255;255m\u2881"), std::string::npos)
        << "one cell, two dots, white; first colour " << int{c.first};
    EXPECT_EQ(out.find("\x1b[38;2;85;255;85m"), std::string::npos);
  }
}

TEST(CellScreen, PicturesAreWrittenAsTheirChanges) {
  auto G = test::graph_in_graphics_mode();
  G->SETCOLOR(pc::WHITE);
  G->RECTANGLE(0, 0, 639, 349);
  for (const char* term : {"xterm-256color", "vt100"}) {
    const TermCaps caps = caps_of(term);
    CellScreen s(caps, {Symbols::BRAILLE, Colors::C256});
    s.resize(200, 60);
    std::string first, same, changed;
    s.encode(G->page(0), first);
    EXPECT_EQ(first.rfind(caps.sync_begin, 0), 0u) << "inside synchronized output";
    EXPECT_NE(first.find(caps.clear), std::string::npos) << "the first picture starts clean";
    EXPECT_TRUE(first.ends_with(caps.sync_end));
    s.encode(G->page(0), same);
    EXPECT_EQ(same, "") << "nothing changed, nothing written";
    G->LINE(320, 175, 320, 175);
    s.encode(G->page(0), changed);
    EXPECT_EQ(changed.find(caps.clear), std::string::npos) << "never a clear per frame";
    EXPECT_LT(changed.size(), 60u) << "one cell: the markers, a move, a colour and one character";
    G->SETCOLOR(pc::BLACK);
    G->LINE(320, 175, 320, 175);
    G->SETCOLOR(pc::WHITE);
    s.invalidate();
    std::string again;
    s.encode(G->page(0), again);
    EXPECT_NE(again.find(caps.clear), std::string::npos);
  }
}

// One screen shown page after page as the changes, on a terminal, against
// the whole picture of each page on a fresh terminal.
class ChangesAgainstWhole {
 public:
  ChangesAgainstWhole(const char* term, TermChoice choice, int cols, int rows)
      : caps_(caps_of(term)),
        choice_(choice),
        cols_(cols),
        rows_(rows),
        changes_(caps_, choice),
        terminal_(cols, rows) {
    changes_.resize(cols, rows);
  }
  CellScreen& changes() { return changes_; }

  // Writes the page as its changes; the terminal must show its whole
  // picture, each cell in the same colour and weight.
  void show(const pc::PageView& page, const std::string& at) {
    const test::TermScreen expected = changes_and_whole(page, at);
    EXPECT_EQ(terminal_.styled(), expected.styled()) << at;
  }
  // The same, as a capture of each terminal reads it (the characters alone).
  void look(const pc::PageView& page, const std::string& at) {
    const test::TermScreen expected = changes_and_whole(page, at);
    EXPECT_EQ(terminal_.text(), expected.text()) << at;
  }

 private:
  // Feeds the page's changes to the terminal; the whole picture of the page
  // on a fresh one.
  test::TermScreen changes_and_whole(const pc::PageView& page, const std::string& at) {
    std::string out;
    changes_.encode(page, out);
    terminal_.feed(out);
    EXPECT_EQ(terminal_.unknown(), "") << at;
    CellScreen whole(caps_, choice_);
    whole.resize(cols_, rows_);
    std::string all;
    whole.encode(page, all);
    test::TermScreen expected(cols_, rows_);
    expected.feed(all);
    return expected;
  }
  TermCaps caps_;
  TermChoice choice_;
  int cols_, rows_;
  CellScreen changes_;
  test::TermScreen terminal_;
};

// The default run's first frames, keyed changes of the figure and the
// caption, a page with other colours, a redraw, a resize and captures of the
// screen, at sizes where a dot covers several pixels and where several dots
// share one.
TEST(CellScreen, ChangesLeaveTheScreenAsTheWholePictureWould) {
  const struct {
    const char* term;
    TermChoice choice;
    int cols, rows;
  } cases[] = {
      {"xterm-256color", {Symbols::BRAILLE, Colors::DIRECT}, 200, 60},
      {"xterm-256color", {Symbols::BRAILLE, Colors::C256}, 80, 24},
      {"linux", {Symbols::BLOCKS, Colors::C8}, 101, 31},
      {"xterm-256color", {Symbols::ASCII, Colors::C16}, 41, 13},
      {"vt100", {Symbols::BRAILLE, Colors::NONE}, 400, 120},
      {"xterm", {Symbols::BLOCKS, Colors::C8}, 333, 101},
      {"xterm-256color", {Symbols::BRAILLE, Colors::C256}, 80, 40},  // with the hint below
  };
  // The trace brighter than the graticule: cells of both change colour, not dots.
  pc::Palette other = pc::DEFAULT_PALETTE;
  other[pc::LIGHTGREEN] = 0xFFFFFF;
  other[pc::WHITE] = 0x0000AA;
  for (const auto& c : cases) {
    ChangesAgainstWhole screen(c.term, c.choice, c.cols, c.rows);
    pc::Graph G;
    pc::Keyboard K;
    scope::ScopeState S;
    scope::STARTUP(S, G);
    for (int frame = 0; frame < 40; ++frame) {
      const std::string at = std::string(c.term) + " " + std::to_string(c.cols) + "x" +
                             std::to_string(c.rows) + " frame " + std::to_string(frame);
      if (frame == 8) K.type({'+', 0x0D});  // the figure and the caption's FREQ
      if (frame == 14) K.type(pc::keys::RIGHT);
      if (frame == 20) K.type({'/', 0x35});
      if (frame < 24 || frame >= 28) scope::FRAME(S, G, K);  // the same page in other colours
      pc::PageView page = G.visual();
      if (frame >= 24 && frame < 26) page.palette = &other;
      if (frame == 30) screen.changes().invalidate();
      if (frame == 33) screen.changes().resize(c.cols, c.rows);
      if (frame % 5 == 2) {
        screen.look(page, at);
      } else {
        screen.show(page, at);
      }
      if (frame == 36) {
        std::string again;
        screen.changes().encode(page, again);
        EXPECT_EQ(again, "") << at << ": the same page again writes nothing";
      }
    }
  }
}

// Where the picture has more dots than the page pixels, neighbouring cells
// share a pixel: lit alone at a block's corner, it must show in both, and go.
// A pixel lit on a page the backend skips (sooner than its picture
// interval) shows with the next picture.
TEST(CellScreen, APixelTwoCellsShareShowsInBothAndGoes) {
  const struct {
    int cols, rows, x, y;  // the terminal, and a pixel under two cells' dots
  } cases[] = {{323, 121, 320, 28}, {400, 120, 96, 8}};
  for (const auto& c : cases) {
    ChangesAgainstWhole screen("xterm-256color", {Symbols::BRAILLE, Colors::C256}, c.cols, c.rows);
    auto G = test::graph_in_graphics_mode();
    const std::string at = std::to_string(c.cols) + "x" + std::to_string(c.rows);
    screen.show(G->page(0), at + " blank");
    G->SETCOLOR(pc::WHITE);
    G->LINE(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.x),
            static_cast<int16_t>(c.y));
    screen.show(G->page(0), at + " lit");
    G->SETCOLOR(pc::BLACK);
    G->LINE(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.x),
            static_cast<int16_t>(c.y));
    screen.show(G->page(0), at + " dark again");
    G->SETCOLOR(pc::WHITE);
    G->LINE(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), static_cast<int16_t>(c.x),
            static_cast<int16_t>(c.y));
    G->LINE(600, 300, 600, 300);  // on the next page, with the one skipped
    screen.show(G->page(0), at + " lit on a skipped page, with another");
  }
}

TEST(CellScreen, WhereThePictureLeavesARowFreeTheBottomRowSaysHowToEnd) {
  const std::string hint = "Esc ends   Ctrl-\\ breaks off";
  const struct {
    const char* term;
    int cols, rows;
    bool hint;
  } cases[] = {
      {"xterm-256color", 80, 40, true},   {"vt100", 64, 25, true},
      {"linux", 41, 13, false},           {"xterm-256color", 80, 30, false},
      {"xterm-256color", 200, 40, false},
  };
  auto G = scope_like_page();
  for (const auto& c : cases) {
    CellScreen s(caps_of(c.term), {Symbols::BRAILLE, Colors::C8});
    s.resize(c.cols, c.rows);
    std::string out;
    s.encode(G->page(0), out);
    test::TermScreen terminal(c.cols, c.rows);
    terminal.feed(out);
    const std::string at =
        std::string(c.term) + " " + std::to_string(c.cols) + "x" + std::to_string(c.rows);
    EXPECT_EQ(terminal.text().back() == std::string((c.cols - hint.size()) / 2, ' ') + hint, c.hint)
        << at << ": " << terminal.text().back();
    if (c.hint) {
      // Faint where the terminal can, and drawn once, not with each picture.
      EXPECT_EQ(terminal.styled().back().find("{ dim}E") != std::string::npos,
                !caps_of(c.term).dim.empty())
          << at;
      G->SETCOLOR(pc::LIGHTGREEN);
      G->LINE(100, 100, 200, 100);
      out.clear();
      s.encode(G->page(0), out);
      EXPECT_EQ(out.find("Esc"), std::string::npos) << at;
    }
  }
}

TEST(CellScreen, ATerminalTooSmallShowsANoticeUntilItIsLargeEnough) {
  auto G = scope_like_page();
  const TermCaps caps = caps_of("xterm-256color");
  CellScreen s(caps, {Symbols::BRAILLE, Colors::C256});
  s.resize(80, 24);
  std::string out;
  s.encode(G->page(0), out);
  const struct {
    int cols, rows;
    std::vector<std::string> text;
  } cases[] = {
      {39, 12, {}},
      {30, 5, {"", "       Terminal 30 x 5", "        needs 40 x 12", "           Esc ends", ""}},
      {12, 2, {"Terminal 12", "needs 40 x 1"}},
      {80, 11, {}},
  };
  for (const auto& c : cases) {
    s.resize(c.cols, c.rows);
    EXPECT_TRUE(displays::too_small(c.cols, c.rows));
    out.clear();
    s.encode(G->page(0), out);
    EXPECT_NE(out.find(caps.clear), std::string::npos);
    EXPECT_EQ(out.find("\u2800"), std::string::npos) << "no picture";
    EXPECT_NE(out.find("needs 40 x 1"), std::string::npos) << c.cols << "x" << c.rows;
    if (!c.text.empty()) {
      EXPECT_EQ(test::screen_text(out, c.cols, c.rows), c.text);
    }
    out.clear();
    s.encode(G->page(0), out);
    EXPECT_EQ(out, "") << "the notice is written once";
  }
  s.resize(80, 24);
  out.clear();
  s.encode(G->page(0), out);
  EXPECT_NE(out.find(caps.clear), std::string::npos) << "large enough again: the whole picture";
  EXPECT_GT(lit_cells(out, 80, 24), 200);
}

}  // namespace
