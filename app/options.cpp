// The command line.
#include "app/options.h"

#include <charconv>
#include <span>
#include <string_view>

#include "app/backends.h"
#include "app/help.h"
#include "app/output_checks.h"
#include "app/script_files.h"
#include "app/usage.h"
#include "light/beam_picture.h"
#include "output/video.h"

namespace app {
namespace {

// Turns the command line into an Options in one pass from left to right, then applies the rules
// that need the whole line. Values go through whole_number or one_of, and options that belong to a
// backend are looked up in the backends' own table. A breach of a rule ends in usage_error, which
// does not return, so the code after each check can take its value as good.
uint64_t whole_number(std::string_view option, std::string_view text, uint64_t lo, uint64_t hi) {
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // from_chars takes no sign or leading space and stops at the first character that is not a
  // digit: "12x" gives 12 with `end` at the x, and is refused for that. A number too large for 64
  // bits is caught by `ec`, not by the range test.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || n < lo || n > hi) {
    usage_error(std::string(option) + " takes a whole number from " + std::to_string(lo) + " to " +
                std::to_string(hi) + ", not " + quoted(text));
  }
  return n;
}

// The match is exact, case included. The list for the error message grows during the search and is
// dropped when a name matches.
std::string one_of(std::string_view option, std::string_view text,
                   std::span<const std::string_view> names) {
  std::string list;
  for (std::string_view name : names) {
    if (text == name) return std::string(text);
    list += std::string(list.empty() ? "" : ", ") + std::string(name);
  }
  usage_error(std::string(option) + " takes one of " + list + ", not " + quoted(text));
}

// Whether a screenshot may go to `path`: a name ending in .png (in any
// case), or one with no extension at all (a device, a pipe: /dev/stdout).
bool png_name(std::string_view path) {
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
  // Cutting the folders off first keeps the dot in "out.d/shot" from counting as an extension.
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  // A name that only starts with a dot, such as ".png", counts as having no extension.
  if (dot == std::string_view::npos || dot == 0) return true;
  const std::string_view ext = name.substr(dot);
  // The size of 4 counts the dot. Setting bit 0x20 turns a capital into its small letter, so
  // "shot.PNG" passes and "shot.jpg" does not.
  return ext.size() == 4 && (ext[1] | 0x20) == 'p' && (ext[2] | 0x20) == 'n' &&
         (ext[3] | 0x20) == 'g';
}

// The backend option called `name`, or null.
const displays::BackendOption* backend_option(std::string_view name) {
  for (const displays::Backend& b : displays::backends()) {
    for (const displays::BackendOption& option : b.about->options) {
      // The table spells its names with the leading dashes, as `arg` still has them; the settings
      // are keyed by the same spelling.
      if (option.name == name) return &option;
    }
  }
  return nullptr;
}

// An option of one backend that the run would not use where it cannot be
// ignored: another backend is named, or the automatic choice cannot open it.
void check_backend_options(const Options& o) {
  for (const displays::Backend& b : displays::backends()) {
    if (b.about->name == o.backend) continue;
    for (const displays::BackendOption& option : b.about->options) {
      // An empty `elsewhere` marks an option that may be ignored silently under another backend.
      if (option.elsewhere.empty() || !o.settings.has(option.name)) continue;
      const std::string instead = option.instead.empty() ? "" : "; " + std::string(option.instead);
      if (!o.backend.empty()) usage_error(std::string(option.elsewhere) + instead);
      std::string why;
      // An unbuilt backend is not asked, and `why` then stays empty and is left out of the
      // message. If the backend is available the run goes on, and the automatic choice may still
      // report the option as unused at the end.
      if (!(b.built() && b.maker->available(why))) {
        usage_error(std::string(option.elsewhere) + ", and no " + std::string(b.about->name) +
                    " can open here" + (why.empty() ? std::string() : " (" + why + ")") + instead);
      }
    }
  }
}

// The beam draws pictures: on an image, in the window, or in the pictures as shown.
void check_beam(Options& o, bool reads_keys) {
  if (!o.beam) return;
  o.beam_afterglow_ms =
      static_cast<int>(o.settings.number("--phosphor", light::DEFAULT_AFTERGLOW_MS));
  o.settings.set("--beam", "");  // for the displays that draw it
  const std::string symbols = o.settings.text("--symbols");
  if (!symbols.empty() && symbols != "sixel" && symbols != "kitty") {
    usage_error("--beam draws an image: with --symbols it takes sixel or kitty, not " + symbols);
  }
  // A backend that reads no keys shows no picture: the beam is its outputs'.
  const bool video = output::video_format(o.recording).has_value();  // always as shown
  if (!reads_keys && !video && !(o.as_shown && (!o.screenshot.empty() || !o.recording.empty()))) {
    usage_error("--beam on the " + o.backend +
                " backend draws only the pictures as shown; add --as-shown with --screenshot or "
                "--record");
  }
}

}  // namespace

Options parse_options(int argc, char** argv, bool stdout_closed) {
  Options o;
  bool fps_given = false;
  bool keys_given = false;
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
#ifndef __EMSCRIPTEN__  // a page sets only --keys, --frames and --fps; its help is its own
    if (arg == "--help" || arg == "-h") {
      no_value();
      print_help(stdout_closed);
    }
#endif
    if (arg == "--version") {
      no_value();
      print_version(stdout_closed);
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
      if (!o.keys_file.empty()) usage_error("--keys and --keys-file cannot be used together");
      o.keys = parse_script(std::string(take()), "--keys: ");
      keys_given = true;
    } else if (arg == "--keys-file") {
      if (keys_given) usage_error("--keys and --keys-file cannot be used together");
      o.keys_file = take();
      if (o.keys_file.empty()) usage_error("--keys-file needs a file name (- for standard input)");
      o.keys = read_script_file(o.keys_file);
    } else if (arg == "--frames") {
      o.frames = whole_number(arg, take(), 1, 1'000'000'000'000);
    } else if (arg == "--screenshot") {
      o.screenshot = take();
      if (o.screenshot.empty()) usage_error("--screenshot needs a file name");
      if (!png_name(o.screenshot)) {
        usage_error("--screenshot writes a PNG: name it FILE.png, not " + quoted(o.screenshot));
      }
    } else if (arg == "--record") {
      o.recording = take();
      if (o.recording.empty()) usage_error("--record needs a folder name");
    } else if (arg == "--as-shown") {
      no_value();
      o.as_shown = true;
    } else if (arg == "--beam") {
      no_value();
      o.beam = true;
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
  const displays::Backend* named = find_backend(o.backend);
  const bool reads_keys = named == nullptr || named->about->reads_keys;
  o.reads_keys = reads_keys;
  if (!reads_keys && o.frames == 0 && !o.keys.can_end_the_program() && !o.keys.streamed()) {
    usage_error("a " + o.backend +
                " run with no --frames and no esc or ctrl-break in its key script would never "
                "end; add --frames N or end the script with esc");
  }
  check_backend_options(o);
  check_outputs(o);
  check_beam(o, reads_keys);
  if (!fps_given && !reads_keys) o.fps = 0;  // nobody watches it: as fast as it goes
  return o;
}

}  // namespace app
