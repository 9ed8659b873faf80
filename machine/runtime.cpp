// The runtime: coprocessor check, rounding and HALT.
#include "machine/runtime.h"

#include "machine/ext.h"

namespace machine {

void HALT(int code, std::string stdout_text) { throw Halt{code, std::move(stdout_text)}; }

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
  if (!coprocessor_present(value_of_87)) HALT(255, "Numeric co-processor required\n");
}

}  // namespace machine
