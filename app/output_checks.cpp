// Output collisions.
#include "app/output_checks.h"

#include <iterator>
#include <string>

#include "app/usage.h"
#ifndef __EMSCRIPTEN__  // a page writes no files
#include "output/paths.h"
#endif

namespace app {

void check_outputs(const Options& o) {
#ifndef __EMSCRIPTEN__
  if (o.as_shown && o.screenshot.empty() && o.recording.empty()) {
    usage_error("--as-shown shapes the pictures of --screenshot and --record; give one");
  }
  const struct {
    const char* option;
    const std::string& path;
  } outputs[] = {{"--screenshot", o.screenshot},
                 {"--record", o.recording},
                 {"--log-keys", o.key_log},
                 {"--wav", o.wav}};
  const bool png_folder = !o.recording.empty() && !output::is_gif_name(o.recording);
  // Pictures and sound are not poured over a terminal (the one the picture
  // is on, most often), as careful tools refuse.
  for (const auto& a : outputs) {
    const bool binary = &a.path != &o.key_log && !(png_folder && &a.path == &o.recording);
    if (binary && !a.path.empty() && output::is_terminal(a.path)) {
      usage_error(std::string(a.option) + " " + quoted(a.path) +
                  " is a terminal, and a terminal is not written binary data (redirect it to a "
                  "file or a pipe)");
    }
  }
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
    if (!o.keys_file.empty() && o.keys_file != "-" && output::same_file(a.path, o.keys_file)) {
      usage_error(std::string(a.option) + " " + quoted(a.path) + " and --keys-file " +
                  quoted(o.keys_file) + " name the same file");
    }
    if (png_folder && a.path != o.recording && output::inside_folder(a.path, o.recording)) {
      usage_error(std::string(a.option) + " " + quoted(a.path) + " is inside the --record folder " +
                  quoted(o.recording));
    }
  }
#else
  (void)o;
#endif
}

}  // namespace app
