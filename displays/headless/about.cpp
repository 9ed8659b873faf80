// The headless backend as the command line knows it: never chosen by itself.
#include "displays/backend.h"

namespace displays {

const About& headless_about() {
  static const About about{.name = "headless", .automatic = false};
  return about;
}

}  // namespace displays
