// The runtime under the program: start-up with its coprocessor check and the
// one way out (HALT). Its numbers are in ext.h, its sine in sine.h.
// Every end of the program unwinds to the entry as a Halt, so the display is
// given back on every path before the exit code is returned.
#pragma once

#include <string>

namespace pc {

// Ends the program: unwinds to the run, which gives the display back, writes
// `stderr_text` (if any) to standard error, `stdout_text` to standard output,
// and exits with `code`.
struct Halt {
  int code;
  std::string stdout_text;
  std::string stderr_text;
};

[[noreturn]] void HALT(int code, std::string stdout_text = {}, std::string stderr_text = {});

// The runtime's start-up check. `value_of_87` is the environment variable 87
// (nullptr when unset): "Y..." or "y..." takes the coprocessor as present
// without probing, any other value as absent; unset probes the hardware.
bool coprocessor_present(const char* value_of_87);

// The probe: the extended unit of this build computes with a 64-bit
// significand (the x87 checked at run time; the software unit always does).
bool extended_precision_unit();

// Runs the start-up check; without a coprocessor halts with exit code 255,
// the program's line for standard output and the reason for standard error.
void RUNTIME_STARTUP(const char* value_of_87);

}  // namespace pc
