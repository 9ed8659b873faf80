// The page's loop: the browser's animation frames step the host whenever a
// retrace tick is due (unpaced: as many frames as fit in 8 ms).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>

#include "run/loop.h"

namespace run {

bool settle_process() { return false; }

namespace {

constexpr auto UNPACED_SHARE = std::chrono::milliseconds(8);
// While the page skips a replay to its end (ondrivex_skip): the frames run
// unpaced, the browser's turn kept as for an unpaced run.
bool skipping = false;

struct PageRun {
  std::unique_ptr<Host> host;
  std::function<void(int code)> ended;
};

void end(PageRun* page_run) {
  const int code = page_run->host->finish();
  const auto ended = std::move(page_run->ended);
  delete page_run;
  if (ended) ended(code);
}

EM_BOOL on_animation_frame(double, void* data) {
  auto* page_run = static_cast<PageRun*>(data);
  Host& host = *page_run->host;
  // The ticks due by the callback's time, not by a clock that runs on while
  // the frames take theirs: a slow machine still gives the browser its turn.
  const auto now = Pacer::now();
  while (skipping || host.pacer().due(now)) {
    if (!host.step()) {
      end(page_run);
      return EM_FALSE;
    }
    if ((skipping || !host.pacer().paced()) && Pacer::now() - now > UNPACED_SHARE) break;
  }
  return EM_TRUE;
}

}  // namespace

int run_loop(std::unique_ptr<Host> host, Program program, const char* value_of_87,
             std::function<void(int code)> ended) {
  auto* page_run = new PageRun{std::move(host), std::move(ended)};
  if (!page_run->host->start(std::move(program), value_of_87)) {
    end(page_run);
  } else {
    emscripten_request_animation_frame_loop(on_animation_frame, page_run);
  }
  return 0;
}

}  // namespace run

// What the page's script calls, between frames: skipping a shared run's
// replay to its end (1), or back to the retrace's pace (0).
extern "C" EMSCRIPTEN_KEEPALIVE void ondrivex_skip(int on) { run::skipping = on != 0; }
