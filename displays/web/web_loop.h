// The page's loop: the browser's animation frames step the host whenever a
// retrace tick is due, by the host's own pacer, so the page runs at the
// retrace's rate whatever the display's. main returns to the browser at once.
#pragma once

#include <memory>

#include "run/host.h"

namespace displays {

void run_in_page(std::unique_ptr<run::Host> host, run::Program program, const char* value_of_87);

// The front panel's settings after a frame, for the page to show (only
// changes reach it): the gains, the frequency factor, the sweep step in
// degrees and the phase drift a frame in radians.
struct WebSettings {
  float sy, sx, freq;
  int fs;
  float speed;
};
void web_settings(const WebSettings& now);

}  // namespace displays
