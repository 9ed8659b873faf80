// The command line and its help.
#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

#include "app/backends.h"

namespace app {
namespace {

constexpr const char* VERSION = "ondrivex 0.1.0";

constexpr const char* HELP = R"(Usage: ondrivex [OPTION]...
An oscilloscope in X-Y mode: two sine channels of one sweep angle draw a
turning ellipse. The keys are the front panel; Esc ends.

  Up/Down vertical gain    Right/Left horizontal gain    + - frequency
  * / sweep step (finer, coarser)    0 . phase drift (faster, slower)
  Ctrl+Break (Ctrl+Pause; Ctrl-\ in a terminal) breaks off with exit 255.
  Window: F12 saves a screenshot, Alt+Enter toggles full screen.

Display:
  --backend NAME     window, terminal or headless (default: the window where
                     a display is available, else the terminal)
  --fps N            retrace rate in frames per second (default 70; 0 runs
                     unpaced; headless runs unpaced unless given)
  --scale N          window: N times the page size
  --square-pixels    window: 1:1 pixels instead of the monitor's 4:3
  --fullscreen       window: start full screen (Alt+Enter toggles)
Scripted runs (every backend):
  --keys "TOKENS"    type one token per frame: a character (+ - * / 0 . a),
                     a key name (up down left right esc enter tab backspace
                     space home end pgup pgdn ins del f1..f12 ctrl-c),
                     ctrl-break, or wait:N (type nothing for N frames)
  --keys-file FILE   the same, read from a file
  --frames N         end after N frames (exit 0)
  --screenshot FILE  write the visual page at the end as a 640x350 PNG
  --record DIR       write every shown frame as DIR/frame-NNNNNN.png
  --help, --version

Exit codes: 0 after Esc or --frames, 1 when graphics mode cannot be entered,
2 for a usage error, 255 after the break (Ctrl-Break) or without an
extended-precision unit, 74 when a PNG cannot be written.
)";

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "ondrivex: %s (see ondrivex --help)\n", message.c_str());
  std::exit(EXIT_USAGE);
}

uint64_t whole_number(std::string_view option, std::string_view text, uint64_t lo, uint64_t hi) {
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || n < lo || n > hi) {
    usage_error(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ", not '" + std::string(text) + "'");
  }
  return n;
}

}  // namespace

Options parse_options(int argc, char** argv) {
  Options o;
  bool fps_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view value;
    bool has_value = false;
    if (const size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      has_value = true;
    }
    auto take = [&]() -> std::string_view {
      if (has_value) return value;
      if (i + 1 >= argc) usage_error(std::string(arg) + " needs a value");
      return argv[++i];
    };
    auto no_value = [&] {
      if (has_value) usage_error(std::string(arg) + " takes no value");
    };
    if (arg == "--help") {
      no_value();
      std::fputs(HELP, stdout);
      std::exit(0);
    } else if (arg == "--version") {
      no_value();
      std::puts(VERSION);
      std::exit(0);
    } else if (arg == "--backend") {
      o.backend = take();
      if (!is_backend(o.backend)) {
        usage_error("--backend takes " + backend_names() + ", not '" + o.backend + "'");
      }
    } else if (arg == "--fps") {
      o.fps = static_cast<double>(whole_number(arg, take(), 0, 1000));
      fps_given = true;
    } else if (arg == "--keys") {
      std::string error;
      if (!machine::parse_key_script(take(), o.keys, error)) usage_error(error);
    } else if (arg == "--keys-file") {
      const std::string path(take());
      std::ifstream in(path, std::ios::binary);
      if (!in) usage_error("cannot read the key script " + path);
      std::stringstream text;
      text << in.rdbuf();
      std::string error;
      if (!machine::parse_key_script(text.str(), o.keys, error)) {
        usage_error(path + ": " + error);
      }
    } else if (arg == "--frames") {
      o.frames = whole_number(arg, take(), 1, 1'000'000'000'000);
    } else if (arg == "--screenshot") {
      o.screenshot = take();
      if (o.screenshot.empty()) usage_error("--screenshot needs a file name");
    } else if (arg == "--record") {
      o.record_dir = take();
      if (o.record_dir.empty()) usage_error("--record needs a folder name");
    } else if (arg == "--scale") {
      o.window.scale = static_cast<int>(whole_number(arg, take(), 1, 8));
    } else if (arg == "--square-pixels") {
      no_value();
      o.window.square_pixels = true;
    } else if (arg == "--fullscreen") {
      no_value();
      o.window.fullscreen = true;
    } else {
      usage_error("unknown option '" + std::string(arg) + "'");
    }
  }
  if (!fps_given && o.backend == "headless") o.fps = 0;
  return o;
}

}  // namespace app
