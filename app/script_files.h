// The key script of --keys-file: a regular file, read whole and checked
// before the run (up to 16 MiB), or a pipe, a FIFO or standard input
// ("-"), read as the run goes.
#pragma once

#include <string>

#include "run/key_script.h"

namespace app {

// The script at `path`; a usage error when it cannot be read or is not a
// key script.
run::KeyScript read_script_file(const std::string& path);
// The script in `text` (of --keys); a usage error after `where` when it is not one.
run::KeyScript parse_script(std::string text, const std::string& where);

}  // namespace app
