// Output collisions.
#include "app/output_checks.h"

#include <unistd.h>

#include <iterator>
#include <string>

#include "app/backends.h"
#include "app/usage.h"
#include "output/paths.h"
#include "output/video.h"

namespace app {
namespace {

// The backend the run takes where that can be known before it opens: the one
// named, or the first of the automatic order that can open here.
const displays::Backend* taken(const Options& o) {
  if (!o.backend.empty()) return find_backend(o.backend);
  for (const displays::Backend& b : displays::backends()) {
    std::string why;
    if (b.automatic && b.built() && b.maker->available(why)) return &b;
  }
  return nullptr;
}

}  // namespace

void check_outputs(const Options& o) {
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
  const bool png_folder = !o.recording.empty() && !output::is_gif_name(o.recording) &&
                          !output::video_format(o.recording);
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
  // Standard output is the terminal a backend draws on: nothing else may go there.
  bool to_stdout = false;
  for (const auto& a : outputs)
    to_stdout = to_stdout || (!a.path.empty() && isatty(STDOUT_FILENO) &&
                              output::same_file(a.path, "/dev/stdout"));
  if (!to_stdout) return;
  if (const displays::Backend* b = taken(o); b != nullptr && b->about->owns_stdout) {
    for (const auto& a : outputs) {
      if (a.path.empty() || !output::same_file(a.path, "/dev/stdout")) continue;
      usage_error(std::string(a.option) + " " + quoted(a.path) + " is the terminal the " +
                  std::string(b->about->name) +
                  " backend draws on; send standard output elsewhere (> FILE or | PROGRAM)");
    }
  }
}

}  // namespace app
