// The command line and its help.
#include "app/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "app/backends.h"
#include "app/version.h"
#ifndef __EMSCRIPTEN__  // a page writes no files
#include "output/paths.h"
#endif

namespace app {
namespace {

constexpr const char* HELP = R"help(Usage: ondrivex [OPTION]...
An oscilloscope in X-Y mode: two sine channels of one sweep angle draw a
turning ellipse. The keys are the front panel; Esc ends.

  Up/Down vertical gain    Right/Left horizontal gain    + - frequency
  * / sweep step (finer, coarser)    0 . phase drift (faster, slower)
  Ctrl+Break (Ctrl+Pause; Ctrl-\ in a terminal) breaks off with exit 255.
@BACKEND_KEYS@
Display:
  --backend NAME     @NAMES@ (web: the browser
                     page's build alone; default: the window where a display
                     is available, else the terminal); this build has
                     @BACKENDS@
  --fps N            retrace rate in frames per second, 0 to 1000 (default
                     70; 0 runs unpaced; headless runs unpaced unless given)
@BACKEND_OPTIONS@Scripted runs (every backend):
  --keys "TOKENS"    type one token per frame: a character (+ - * / 0 . a),
                     a key name (up down left right esc enter tab backspace
                     space home end pgup pgdn ins del f1..f12 ctrl-c),
                     ctrl-break, key:CH:SCAN (any keystroke: character
                     and scan code, 0 to 255 each), or wait:N (type nothing
                     for N frames, N from 0 to 1000000000);
                     # starts a comment to the end of its line
  --keys-file FILE   the same, read from a file (or - for standard input, or
                     a pipe, typed as it arrives); UTF-8 or ASCII text
  --frames N         end after N frames (exit 0)
  --screenshot FILE  write the visual page at the end as a 640x350 PNG
  --record DIR       write every shown frame as DIR/frame-NNNNNN.png (a
                     folder holding frames of an earlier run is refused)
  --record FILE.gif  write the run as an animated GIF, at its own speed
  --log-keys FILE    write the keys read, as a key script that --keys-file
                     replays exactly (the same picture at every frame)
  --wav FILE         write the trace as sound: a 16-bit stereo 48 kHz WAV,
                     left X, right Y, the frame's trace walked once a frame
                     (an unpaced run is heard at 70 frames a second)
  -h, --help, --version
  --                 ends the options

A headless run needs --frames, or a key script with esc or ctrl-break.
SIGINT, SIGTERM, SIGHUP and SIGQUIT are the break on every backend.

Environment:
  TERM, COLORTERM    terminal: its abilities (terminfo) and 24-bit colour
                     (truecolor or 24bit); an unknown TERM is drawn as a
                     vt100; a UTF-8 locale gives braille (half blocks on
                     TERM=linux), any other plain ASCII
  NO_COLOR           terminal: set to anything, no colour
  87                 as on the PC: a value starting with Y or y takes the
                     coprocessor as present; any other value as absent, and
                     the program ends with "Numeric co-processor required"

Exit codes: 0 after Esc or --frames; 1 when graphics mode cannot be entered
(the reason is on standard error, and standard output has the program's own
"Graphics error: Graphics not initialized (use INITGRAPH)", which it writes
when its first drawing finds graphics mode was not entered); 2 for a usage
error; 255 after the break (Ctrl-Break, or one of the signals above) or
without a coprocessor; 74 when an output cannot be written (a screenshot, a
recording as PNGs or a GIF, a key log, a WAV, or this text); 69 when the
display is lost during the run (its X server ends).
)help";

// The help, with what each backend says of its keys and options.
std::string help_text() {
  std::string keys, options;
  for (const displays::Backend& b : displays::backends()) {
    keys += b.about->keys;
    for (const displays::BackendOption& option : b.about->options) options += option.help;
  }
  std::string help = HELP;
  for (const auto& [mark, text] :
       {std::pair<std::string_view, std::string>{"@NAMES@", backend_names()},
        {"@BACKENDS@", built_backend_names()},
        {"@BACKEND_KEYS@", keys},
        {"@BACKEND_OPTIONS@", options}}) {
    help.replace(help.find(mark), mark.size(), text);
  }
  return help;
}

// The backend option called `name`, or null.
const displays::BackendOption* backend_option(std::string_view name) {
  for (const displays::Backend& b : displays::backends()) {
    for (const displays::BackendOption& option : b.about->options) {
      if (option.name == name) return &option;
    }
  }
  return nullptr;
}

// Standard output, flushed: a full disk or a closed descriptor is exit 74.
[[noreturn]] void print_and_exit(const std::string& text, const char* what) {
  errno = 0;
  const bool ok = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (!ok) {
    std::fprintf(stderr, "ondrivex: cannot write the %s: %s\n", what,
                 std::strerror(errno != 0 ? errno : EIO));
    std::exit(74);
  }
  std::exit(0);
}

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "ondrivex: %s (see ondrivex --help)\n", message.c_str());
  for (const displays::Backend& b : displays::backends()) {  // a page shows the end
    if (b.built() && b.maker->ended != nullptr) b.maker->ended(EXIT_USAGE);
  }
  std::exit(EXIT_USAGE);
}

// A value as a usage error quotes it: whole when short, else its start and its length.
std::string quoted(std::string_view text) {
  constexpr size_t MAX = 60;
  if (text.size() <= MAX) return "'" + std::string(text) + "'";
  return "'" + std::string(text.substr(0, 40)) + "...' (" + std::to_string(text.size()) +
         " characters)";
}

// Two outputs that would write one file, or a file in the PNG recording's folder.
void check_outputs(const Options& o) {
#ifndef __EMSCRIPTEN__
  const struct {
    const char* option;
    const std::string& path;
  } outputs[] = {{"--screenshot", o.screenshot},
                 {"--record", o.record_dir},
                 {"--log-keys", o.key_log},
                 {"--wav", o.wav}};
  const bool png_folder = !o.record_dir.empty() && !output::is_gif_name(o.record_dir);
  for (size_t i = 0; i < std::size(outputs); ++i) {
    const auto& a = outputs[i];
    if (a.path.empty()) continue;
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      const auto& b = outputs[j];
      if (b.path.empty()) continue;
      if (output::same_file(a.path, b.path)) {
        usage_error(std::string(a.option) + " " + quoted(a.path) + " and " + b.option + " " +
                    quoted(b.path) + " name the same file");
      }
    }
    if (png_folder && a.path != o.record_dir && output::inside_folder(a.path, o.record_dir)) {
      usage_error(std::string(a.option) + " " + quoted(a.path) + " is inside the --record folder " +
                  quoted(o.record_dir));
    }
  }
#else
  (void)o;
#endif
}

uint64_t whole_number(std::string_view option, std::string_view text, uint64_t lo, uint64_t hi) {
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || n < lo || n > hi) {
    usage_error(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ", not " + quoted(text));
  }
  return n;
}

std::string one_of(std::string_view option, std::string_view text,
                   std::span<const std::string_view> names) {
  std::string list;
  for (std::string_view name : names) {
    if (text == name) return std::string(text);
    list += std::string(list.empty() ? "" : ", ") + std::string(name);
  }
  usage_error(std::string(option) + " takes one of " + list + ", not " + quoted(text));
}

// The longest key script read from a file: hours of keystrokes, one a frame.
constexpr size_t MAX_SCRIPT_BYTES = 16u << 20;

// A key script file: a regular file, read whole (up to the limit), or a
// pipe or standard input ("-"), read as the run goes.
std::optional<run::KeyScript> open_script_file(const std::string& path, std::string& text) {
  int fd = STDIN_FILENO;
  if (path != "-") {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) usage_error("cannot read the key script " + path + ": " + std::strerror(errno));
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode))) {
    if (fd != STDIN_FILENO) ::close(fd);
    usage_error("the key script " + path + " is not a file or a pipe");
  }
  if (fd != STDIN_FILENO) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (S_ISFIFO(st.st_mode)) return run::KeyScript::stream(fd, path);
  if (static_cast<uint64_t>(st.st_size) <= MAX_SCRIPT_BYTES) {
    text.reserve(static_cast<size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) usage_error("cannot read the key script " + path + ": " + std::strerror(errno));
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > MAX_SCRIPT_BYTES) {
      usage_error("the key script " + path + " is larger than " +
                  std::to_string(MAX_SCRIPT_BYTES >> 20) + " MiB");
    }
    text.append(buf, static_cast<size_t>(n));
  }
  if (fd != STDIN_FILENO) ::close(fd);
  return std::nullopt;
}

run::KeyScript parse_script(std::string text, const std::string& where) {
  std::string error;
  auto script = run::KeyScript::parse(std::move(text), error);
  if (!script) usage_error(where + error);
  return std::move(*script);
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
    if (arg == "--") {
      if (i + 1 < argc) usage_error("unexpected argument " + quoted(argv[i + 1]));
      break;
    }
    if (arg == "--help" || arg == "-h") {
      no_value();
      print_and_exit(help_text(), "help");
    } else if (arg == "--version") {
      no_value();
      print_and_exit(ONDRIVEX_VERSION_LINE "\n", "version");
    } else if (arg == "--backend") {
      o.backend = take();
      const displays::Backend* b = find_backend(o.backend);
      if (b == nullptr) {
        usage_error("--backend takes " + backend_names() + ", not " + quoted(o.backend));
      }
      if (!b->built()) {
        usage_error("this build has no " + o.backend + " backend (" +
                    std::string(b->about->missing) + "); it has " + built_backend_names());
      }
    } else if (arg == "--fps") {
      o.fps = static_cast<double>(whole_number(arg, take(), 0, 1000));
      fps_given = true;
    } else if (arg == "--keys") {
      o.keys = parse_script(std::string(take()), "--keys: ");
    } else if (arg == "--keys-file") {
      const std::string path(take());
      std::string text;
      if (auto streamed = open_script_file(path, text)) {
        o.keys = std::move(*streamed);
      } else {
        o.keys = parse_script(std::move(text), path + ": ");
      }
    } else if (arg == "--frames") {
      o.frames = whole_number(arg, take(), 1, 1'000'000'000'000);
    } else if (arg == "--screenshot") {
      o.screenshot = take();
      if (o.screenshot.empty()) usage_error("--screenshot needs a file name");
    } else if (arg == "--record") {
      o.record_dir = take();
      if (o.record_dir.empty()) usage_error("--record needs a folder name");
    } else if (arg == "--log-keys") {
      o.key_log = take();
      if (o.key_log.empty()) usage_error("--log-keys needs a file name");
    } else if (arg == "--wav") {
      o.wav = take();
      if (o.wav.empty()) usage_error("--wav needs a file name");
    } else if (const auto* option = backend_option(arg)) {
      std::string given;
      if (option->value.empty()) {
        no_value();
      } else if (!option->choices.empty()) {
        given = one_of(arg, take(), option->choices);
      } else {
        given = std::to_string(whole_number(arg, take(), option->lo, option->hi));
      }
      o.settings.set(arg, std::move(given));
    } else {
      usage_error("unknown option " + quoted(arg));
    }
  }
  // (A script from a pipe is checked as it arrives: should it end without
  // such a token, the run stops there.)
  if (o.backend == "headless" && o.frames == 0 && !o.keys.can_end_the_program() &&
      !o.keys.streamed()) {
    usage_error(
        "a headless run with no --frames and no esc or ctrl-break in its key script would never "
        "end; add --frames N or end the script with esc");
  }
  // An option of another backend than the one named, where it cannot be ignored.
  for (const displays::Backend& b : displays::backends()) {
    if (o.backend.empty() || b.about->name == o.backend) continue;
    for (const displays::BackendOption& option : b.about->options) {
      if (!option.elsewhere.empty() && o.settings.has(option.name)) {
        usage_error(std::string(option.elsewhere));
      }
    }
  }
  check_outputs(o);
  if (!fps_given && o.backend == "headless") o.fps = 0;
  return o;
}

}  // namespace app
