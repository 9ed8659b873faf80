// The help and the version line, on standard output.
#pragma once

namespace app {

// Prints the text and exits 0; exits 74 with the reason when it cannot be
// written (a full disk, a closed pipe, or standard output closed before
// the run: `stdout_closed`, since the run opens it on /dev/null then).
[[noreturn]] void print_help(bool stdout_closed);
[[noreturn]] void print_version(bool stdout_closed);

}  // namespace app
