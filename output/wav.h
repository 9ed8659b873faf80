// The run's sound as a WAV file: 16-bit stereo at 48 kHz, left the trace's X,
// right its Y, one walk of each shown page's path a frame (sound/signal.h).
// The same bytes on every processor. At most 4 GiB of samples (about six
// hours); a longer run fails there, with the file written so far kept. The
// header's sizes are kept current for every second of sound (a killed run
// leaves a WAV that plays to about where it was); an output that cannot
// seek (a pipe, a FIFO, a terminal) gets the streaming form, its sizes
// 0xFFFFFFFF ("to the end"), as sox and ffmpeg write it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "run/recorder.h"

namespace output {

// The most sample pairs a WAV holds: its sizes are 32 bits.
inline constexpr uint64_t WAV_MAX_SAMPLES = (uint64_t{0xFFFFFFFF} - 44) / 4;

// At the run's rate; an unpaced run is heard at 70 Hz. A run longer than
// `max_samples` ends where the next frame would pass it (tests make it small).
std::unique_ptr<run::Recorder> make_wav(std::string path, uint64_t max_samples = WAV_MAX_SAMPLES);

}  // namespace output
