// The web backend as the command line knows it: the browser page's build alone.
#include "displays/backend.h"

namespace displays {

const About& web_about() {
  static const About about{
      .name = "web",
      .missing =
          "it is the browser page's: a release's ondrivex-web zip, or scripts/web.sh in the "
          "source",
  };
  return about;
}

}  // namespace displays
