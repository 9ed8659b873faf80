// The loop of a native run: the break signals caught for the whole run, then
// a wait for each retrace tick and the host's frame step, until the run ends.
#pragma once

#include "run/host.h"

namespace run {

// Runs `program` on the host to its end; returns the exit code.
int run_native_loop(Host& host, Program program, const char* value_of_87);

}  // namespace run
