// The runtime: the coprocessor check and HALT.
#include "pc/runtime/runtime.h"

#include "pc/numbers/ext.h"

namespace pc {

void HALT(int code, std::string stdout_text, std::string stderr_text) {
  throw Halt{code, std::move(stdout_text), std::move(stderr_text)};
}

bool extended_precision_unit() {
#if ONDRIVEX_SOFT_EXT
  return true;
#else
  // volatile keeps the sum at run time: a unit set to a shorter precision
  // would lose the last bit of the significand here.
  volatile long double one = 1.0L;
  volatile long double tiny = 0x1p-63L;
  volatile long double sum = one + tiny;
  return sum != one;
#endif
}

bool coprocessor_present(const char* value_of_87) {
  if (value_of_87 == nullptr) return extended_precision_unit();
  return value_of_87[0] == 'Y' || value_of_87[0] == 'y';
}

void RUNTIME_STARTUP(const char* value_of_87) {
  if (coprocessor_present(value_of_87)) return;
  // The program's own line goes to standard output; the reason, to standard error.
  std::string why = "ondrivex: the extended unit does not compute with a 64-bit significand\n";
  if (value_of_87 != nullptr) {
    why = "ondrivex: the environment variable 87 is '" + std::string(value_of_87).substr(0, 40) +
          "', which says there is no coprocessor; unset it (env -u 87 ondrivex) or set it"
          " to Y (env 87=Y ondrivex)\n";
  }
  HALT(255, "Numeric co-processor required\n", why);
}

}  // namespace pc
