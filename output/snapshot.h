// The pictures the user asks for while the program runs (F12 in the window):
// each the visual page as shown (4:3, output/as_shown.h) as a PNG in a folder, named by the local
// time it was taken, ondrivex-YYYYMMDD-HHMMSS.png, and -02, -03 ... after it for more in the same
// second. A picture that cannot be written says why and the run goes on.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "run/recorder.h"

namespace output {

std::unique_ptr<run::Recorder> make_snapshots(std::string dir);

// The name for a picture taken at `when` (local time), the `n`-th in that
// second (1 for the first).
std::string snapshot_name(std::time_t when, int n);

}  // namespace output
