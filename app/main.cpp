// The entry: the options, the choice of display backend, and the run of the
// program on the machine.
#include <cstdlib>

#include "app/backends.h"
#include "app/options.h"
#include "displays/displays.h"
#include "machine/machine.h"
#ifndef __EMSCRIPTEN__  // a page saves its picture itself, and writes no files
#include "output/gif.h"
#include "output/key_log_file.h"
#include "output/sinks.h"
#endif
#include "scope/main_program.h"

int main(int argc, char** argv) {
  app::Options o = app::parse_options(argc, argv);
  machine::MachineOptions m;
  m.fps = o.fps;
  m.keys = std::move(o.keys);
  m.frames = o.frames;
#ifndef __EMSCRIPTEN__
  if (!o.screenshot.empty()) m.sinks.push_back(output::make_screenshot(o.screenshot));
  if (!o.key_log.empty()) m.key_log = output::make_key_log(o.key_log);
  if (o.record_dir.ends_with(".gif")) {
    m.sinks.push_back(output::make_gif(o.record_dir, o.fps));
  } else if (!o.record_dir.empty()) {
    m.sinks.push_back(output::make_png_frames(o.record_dir));
  }
#endif
  app::Choice choice = app::choose_backend(o);
  m.advice = std::move(choice.advice);
  machine::Machine machine(std::move(choice.display), std::move(m));
  const int code = machine.run(
      [](machine::Graph& G, machine::Keyboard& K) {
        scope::ScopeState S;
        scope::MAIN_PROGRAM(S, G, K);
      },
      std::getenv("87"));
  displays::web_ended(code);  // a page shows the end; elsewhere nothing
  return code;
}
