// The loop of a run, in the place it runs: natively, the break signals
// caught for the whole run and a wait for each retrace tick before the
// host's step (native_loop.cpp); in a browser page, the page's animation
// frames, which step the host for each tick due by its own pacer, so the
// page runs at the retrace's rate whatever the display's (page_loop.cpp).
#pragma once

#include <functional>
#include <memory>

#include "run/host.h"

namespace run {

// Runs `program` on the host to its end and calls `ended` with the exit
// code. Natively returns that code; in a page returns 0 at once, to give
// the browser back its turn, and the run goes on in the page's frames.
int run_loop(std::unique_ptr<Host> host, Program program, const char* value_of_87,
             std::function<void(int code)> ended);

}  // namespace run
