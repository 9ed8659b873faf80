// The progress of a long recording, on the status line (run/status_line.h):
// from a second into the run, four times a second, the frames recorded, the
// video time they make and how fast it goes, and the share of --frames
// where it is given. Cleared at the end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "run/recorder.h"

namespace output {

// For the recording named `what`; `frames`: the run's frame limit (0: none).
std::unique_ptr<run::Recorder> make_progress(std::string what, uint64_t frames);

}  // namespace output
