// The native loop: the one place a run gives its time away.
#include "run/native_loop.h"

#include <thread>

#include "run/break_signals.h"

namespace run {

int run_native_loop(Host& host, Program program, const char* value_of_87) {
  const BreakSignals signals;
  if (host.start(std::move(program), value_of_87)) {
    do {
      if (const auto tick = host.pacer().next_tick(Host::Clock::now())) {
        std::this_thread::sleep_until(*tick);
      }
    } while (host.step());
  }
  return host.finish();
}

}  // namespace run
