// The terminal backend as the command line and the help know it.
#include "displays/backend.h"

namespace displays {
namespace {

// The first three are drawn as text cells by CellScreen, the last two as images by PixelScreen.
constexpr std::string_view SYMBOLS[] = {"braille", "blocks", "ascii", "sixel", "kitty"};
constexpr std::string_view COLORS[] = {"24bit", "256", "16", "8", "none"};

// The help texts spell out the words of SYMBOLS and COLORS by hand, so a word added to either
// array has to be added here too.
constexpr BackendOption OPTIONS[] = {
    {.name = "--symbols",
     .value = "KIND",
     .choices = SYMBOLS,
     .help = "  --symbols KIND     terminal: draw with braille, blocks (the half blocks of\n"
             "                     the Linux console), ascii, or as an image: sixel or\n"
             "                     kitty (graphics protocols), instead of the choice by\n"
             "                     the terminal's answers, locale and TERM\n"},
    {.name = "--colors",
     .value = "N",
     .choices = COLORS,
     .help = "  --colors N         terminal: 24bit, 256, 16, 8 or none, instead of the\n"
             "                     choice by TERM's terminfo entry, COLORTERM and NO_COLOR\n"},
};

}  // namespace

const About& terminal_about() {
  // Built on the first call and kept until the program ends, so the reference returned stays
  // valid; members not named here, such as reads_keys, keep their defaults.
  static const About about{
      .name = "terminal",
      .owns_stdout = true,
      .missing = "a browser page has no terminal",
      .advice = "try --backend headless --frames N with --screenshot or --record",
      .options = OPTIONS,
  };
  return about;
}

}  // namespace displays
