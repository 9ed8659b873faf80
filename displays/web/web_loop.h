// The page's loop: the browser's animation frames step the host whenever a
// retrace tick is due, by the host's own pacer, so the page runs at the
// retrace's rate whatever the display's. main returns to the browser at once.
#pragma once

#include <memory>

#include "run/host.h"

namespace displays {

void run_in_page(std::unique_ptr<run::Host> host, run::Program program, const char* value_of_87);

}  // namespace displays
