// The native loop: the one place a run gives its time away.
#include <thread>

#include "run/break_signals.h"
#include "run/loop.h"

namespace run {

int run_loop(std::unique_ptr<Host> host, Program program, const char* value_of_87,
             std::function<void(int code)> ended) {
  const BreakSignals signals;
  if (host->start(std::move(program), value_of_87)) {
    do {
      if (const auto tick = host->pacer().next_tick(Host::Clock::now())) {
        std::this_thread::sleep_until(*tick);
      }
    } while (host->step());
  }
  const int code = host->finish();
  if (ended) ended(code);
  return code;
}

}  // namespace run
