// The key log of --log-keys: a key script that --keys-file replays exactly,
// written as the run goes (a run that is killed leaves a log that replays
// up to its last keystroke).
#pragma once

#include <memory>
#include <string>

#include "run/recorder.h"

namespace output {

std::unique_ptr<run::Recorder> make_key_log(std::string path);

}  // namespace output
