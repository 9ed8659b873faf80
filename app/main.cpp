// The entry: the options, the choice of display backend, and the run of the
// program on the PC it calls.
#include <cstdlib>

#include "app/backends.h"
#include "app/options.h"
#include "displays/displays.h"
#include "run/host.h"
#ifndef __EMSCRIPTEN__  // a page saves its picture itself, and writes no files
#include "output/gif.h"
#include "output/key_log_file.h"
#include "output/sinks.h"
#endif
#include "scope/main_program.h"

int main(int argc, char** argv) {
  app::Options o = app::parse_options(argc, argv);
  run::HostOptions m;
  m.fps = o.fps;
  m.keys = std::move(o.keys);
  m.frames = o.frames;
#ifndef __EMSCRIPTEN__
  if (!o.screenshot.empty()) m.recorders.push_back(output::make_screenshot(o.screenshot));
  if (o.record_dir.ends_with(".gif")) {
    m.recorders.push_back(output::make_gif(o.record_dir));
  } else if (!o.record_dir.empty()) {
    m.recorders.push_back(output::make_png_frames(o.record_dir));
  }
  if (!o.key_log.empty()) m.recorders.push_back(output::make_key_log(o.key_log));
#else
  m.recorders.push_back(displays::make_web_recorder());
#endif
  app::Choice choice = app::choose_backend(o);
  m.advice = std::move(choice.advice);
  run::Host host(std::move(choice.display), std::move(m));
  const int code = host.run(
      [](pc::Graph& G, pc::Keyboard& K) {
        scope::ScopeState S;
        scope::MAIN_PROGRAM(S, G, K);
      },
      std::getenv("87"));
  displays::web_ended(code);  // a page shows the end; elsewhere nothing
  return code;
}
