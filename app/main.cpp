// The entry: the options, the choice of display backend, and the run of the
// program on the PC it calls, in the loop of the place it runs in.
#include <csignal>
#include <cstdlib>
#include <memory>
#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "app/backends.h"
#include "app/options.h"
#include "run/host.h"
#include "run/loop.h"
#ifdef __EMSCRIPTEN__
#include "displays/web/web_settings.h"
#include "output/page_recorder.h"
#else
#include "output/gif.h"
#include "output/key_log_file.h"
#include "output/paths.h"
#include "output/png_recorders.h"
#include "output/snapshot.h"
#include "output/wav.h"
#endif
#include "scope/main_program.h"

namespace {

// Standard descriptors the caller closed are opened on /dev/null, for
// reading only, so that no file of the run takes their numbers (error text
// never lands in a key log) and an output named as one of them fails as
// unwritable; a write into a closed pipe or past a file-size limit fails
// (EPIPE, EFBIG) and is reported, instead of killing the run. True when
// standard output was closed.
bool settle_process() {
  bool stdout_closed = false;
#ifndef __EMSCRIPTEN__
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    stdout_closed = stdout_closed || fd == STDOUT_FILENO;
    const int opened = ::open("/dev/null", O_RDONLY | O_NOCTTY);
    if (opened >= 0 && opened != fd) {  // the lowest free number is fd itself: not expected
      dup2(opened, fd);
      ::close(opened);
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  return stdout_closed;
}

}  // namespace

int main(int argc, char** argv) {
  const bool stdout_closed = settle_process();
  app::Options o = app::parse_options(argc, argv, stdout_closed);
  run::HostOptions m;
  m.fps = o.fps;
  m.keys = std::move(o.keys);
  m.frames = o.frames;
#ifndef __EMSCRIPTEN__  // a page saves its picture itself, and writes no files
  const output::Shape shape = o.as_shown ? output::Shape::shown : output::Shape::page;
  if (!o.screenshot.empty()) m.recorders.push_back(output::make_screenshot(o.screenshot, shape));
  if (output::is_gif_name(o.recording)) {
    m.recorders.push_back(output::make_gif(o.recording, shape));
  } else if (!o.recording.empty()) {
    m.recorders.push_back(output::make_png_frames(o.recording, shape));
  }
  if (!o.key_log.empty()) m.recorders.push_back(output::make_key_log(o.key_log));
  m.recorders.push_back(output::make_snapshots("."));
  if (!o.wav.empty()) m.recorders.push_back(output::make_wav(o.wav));
#else
  m.recorders.push_back(output::make_page_recorder());
#endif
  app::Choice choice = app::choose_backend(o);
  m.advice = std::move(choice.advice);
  auto host = std::make_unique<run::Host>(std::move(choice.display), std::move(m));
  auto main_program = std::make_shared<scope::MainProgramParts>();
  run::Program program{
      [main_program](pc::Graph& G) { main_program->start(G); },
      [main_program](pc::Graph& G, pc::Keyboard& K) {
        const bool more = main_program->frame(G, K);
#ifdef __EMSCRIPTEN__
        const scope::ScopeState& S = main_program->S;
        displays::web_settings({S.SY.value, S.SX.value, S.FREQ.value, S.FS, S.SPEED.value});
#endif
        return more;
      },
      [main_program](pc::Graph& G) { main_program->end(G); },
      [main_program] { return main_program->center(); },
  };
  return run::run_loop(std::move(host), std::move(program), std::getenv("87"), app::tell_ended);
}
