// The run's sound as a WAV file: 16-bit stereo at 48 kHz, left the trace's X,
// right its Y, one walk of each shown page's path a frame (sound/signal.h).
// The same bytes on every processor. At most 4 GiB of samples (about six
// hours); a longer run fails there, with the file written so far kept.
#pragma once

#include <memory>
#include <string>

#include "run/recorder.h"

namespace output {

// At the run's rate; an unpaced run is heard at 70 Hz.
std::unique_ptr<run::Recorder> make_wav(std::string path);

}  // namespace output
