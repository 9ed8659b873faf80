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

// Readies the process for a run, before anything is read or written. Natively:
// standard descriptors the caller closed are opened on /dev/null, for
// reading only, so that no file of the run takes their numbers (error text
// never lands in a key log) and an output named as one of them fails as
// unwritable; a write into a closed pipe or past a file-size limit fails (EPIPE,
// EFBIG) and is reported, instead of killing the run. True when standard
// output was closed. In a page there is nothing to ready: false.
bool settle_process();

// Runs `program` on the host to its end and calls `ended` with the exit
// code. Natively returns that code; in a page returns 0 at once, to give
// the browser back its turn, and the run goes on in the page's frames.
int run_loop(std::unique_ptr<Host> host, Program program, const char* value_of_87,
             std::function<void(int code)> ended);

}  // namespace run
