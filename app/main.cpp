// The entry: the options, the choice of display backend, and the run of the
// program on the PC it calls, in the loop of the place it runs in.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/backends.h"
#include "app/options.h"
#include "output/outputs.h"
#include "run/host.h"
#include "run/loop.h"
#include "scope/main_program.h"

int main(int argc, char** argv) {
  const bool stdout_closed = run::settle_process();
  app::Options o = app::parse_options(argc, argv, stdout_closed);
  run::HostOptions m;
  m.fps = o.fps;
  m.keys = std::move(o.keys);
  m.frames = o.frames;
  // The outputs are made now: one that cannot be (a video without FFmpeg)
  // ends the run before anything runs or is written.
  std::string why_not;
  m.recorders = output::make_outputs({o.screenshot, o.recording, o.key_log, o.wav, o.as_shown,
                                      o.beam, o.beam_afterglow_ms, !o.reads_keys, o.frames},
                                     why_not);
  if (!why_not.empty()) {
    std::fprintf(stderr, "ondrivex: %s\n", why_not.c_str());
    return 1;
  }
  app::Choice choice = app::choose_backend(o);
  m.advice = std::move(choice.advice);
  auto host = std::make_unique<run::Host>(std::move(choice.display), std::move(m));
  auto main_program = std::make_shared<scope::MainProgramParts>();
  run::Program program{
      [main_program](pc::Graph& G) { main_program->start(G); },
      [main_program](pc::Graph& G, pc::Keyboard& K) { return main_program->frame(G, K); },
      [main_program](pc::Graph& G) { main_program->end(G); },
      [main_program] { return main_program->center(); },
      [main_program] {
        const scope::ScopeState& S = main_program->S;
        return run::PanelValues{S.SY.value, S.SX.value, S.FREQ.value, S.FS, S.SPEED.value};
      },
  };
  return run::run_loop(std::move(host), std::move(program), std::getenv("87"), app::tell_ended);
}
