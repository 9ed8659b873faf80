// The headless backend as the command line knows it: nothing to type into.
#include "displays/backend.h"

namespace displays {

const About& headless_about() {
  static const About about{.name = "headless", .reads_keys = false};
  return about;
}

}  // namespace displays
