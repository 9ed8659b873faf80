// The window backend as the command line and the help know it.
#include "displays/backend.h"

namespace displays {
namespace {

// The window's maker looks these options up by the same strings, so a name changed here must
// change there too. Entries with a value carry its range in lo and hi; the others are plain
// switches. The scale starts at 1 because the window takes 0 as no scale given and picks the size
// itself: 2 asks for 1280 x 960, or 1280 x 700 with square pixels.
constexpr BackendOption OPTIONS[] = {
    {.name = "--scale",
     .value = "N",
     .lo = 1,
     .hi = 8,
     .help = "  --scale N          window: 640N x 480N (640N x 350N with --square-pixels),\n"
             "                     N from 1 to 8 (the largest that fits, and a line that\n"
             "                     says so, where N does not); without it, the largest\n"
             "                     size up to 1280 x 960 that fits\n"},
    {.name = "--square-pixels",
     .help = "  --square-pixels    window: 1:1 pixels instead of the monitor's 4:3\n"},
    {.name = "--fullscreen",
     .help = "  --fullscreen       window: start full screen (Alt+Enter toggles)\n"},
    {.name = "--phosphor",
     .value = "MS",
     .lo = 0,
     .hi = 2000,
     .help = "  --phosphor MS      window: an afterglow fading with a time constant of MS\n"
             "                     milliseconds, 0 to 2000 (0, the default, is the picture\n"
             "                     alone); screenshots and recordings stay without it;\n"
             "                     with --beam, the beam's afterglow in every picture it\n"
             "                     draws (default 10)\n"},
    {.name = "--sound",
     .help = "  --sound            window: play the trace as stereo sound (left X, right Y)\n",
     .elsewhere = "--sound plays in the window only",
     .instead = "--wav FILE writes the sound on any backend",
     .unused = "this run had no sound"},
};

}  // namespace

// Nothing here touches SDL, so the help can describe the window without the library being loaded.
const About& window_about() {
  static const About about{
      .name = "window",
      .missing = "SDL2 was not found when it was built",
      .advice = "try --backend terminal",
      .keys = "  Window: F12 saves a screenshot as shown, Alt+Enter toggles full screen.\n",
      .options = OPTIONS,
  };
  // The reference stays good after the return because the object is static, built once on the
  // first call.
  return about;
}

}  // namespace displays
