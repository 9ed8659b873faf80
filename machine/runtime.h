// The runtime under the program: start-up with its coprocessor check, the
// rounding the program's arithmetic relies on, and the one way out (HALT).
// Every end of the program unwinds to the entry as a Halt, so the display is
// given back on every path before the exit code is returned.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace machine {

// Ends the program: unwinds to the entry, which gives the display back, writes
// `stdout_text` (if any) to standard output and exits with `code`.
struct Halt {
  int code;
  std::string stdout_text;
};

[[noreturn]] void HALT(int code, std::string stdout_text = {});

// The runtime's start-up check. `value_of_87` is the environment variable 87
// (nullptr when unset): "Y..." or "y..." takes the coprocessor as present
// without probing, any other value as absent; unset probes the hardware.
bool coprocessor_present(const char* value_of_87);

// The probe: long double must be the 64-bit-significand extended format and
// the unit must really compute with that precision.
bool extended_precision_unit();

// Runs the start-up check; without a coprocessor halts with exit code 255.
void RUNTIME_STARTUP(const char* value_of_87);

// Rounds to the nearest 32-bit signed integer, ties to even. A value outside
// the 32-bit range (or NaN) gives the x87 "integer indefinite", -2^31.
// Inline: passing an extended value through memory costs more than rounding it.
inline int32_t ROUND(long double value) {
#if defined(__i386__) || defined(__x86_64__)
  // The unit's own store of an integer: it rounds in the current mode (to
  // nearest, ties to even; the mode is never changed) and stores the integer
  // indefinite for NaN and for values out of range, with the invalid
  // operation masked. A cast would switch the unit to truncation and back,
  // which stalls it.
  int32_t result;
  asm("fistpl %0" : "=m"(result) : "t"(value) : "st");
  return result;
#else
  // In range are the values from -2^31 - 1/2 (a tie that goes to the even
  // -2^31) up to, but not including, 2^31 - 1/2 (a tie that goes to 2^31).
  if (!(value >= -2147483648.5L && value < 2147483647.5L)) {
    return std::numeric_limits<int32_t>::min();
  }
  return static_cast<int32_t>(std::lrintl(value));
#endif
}

// The sine of a Single argument, computed with a 64-bit significand and
// rounded to Single: always exactly static_cast<float>(sinl(a)), but fast.
float SIN_SINGLE(float a);

}  // namespace machine
