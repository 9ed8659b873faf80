// Built when SDL2 is missing: there is no window backend in this build.
#include "displays/displays.h"

namespace displays {

bool window_built() { return false; }

bool window_available(std::string& why) {
  why = "this build has no window backend";
  return false;
}

std::unique_ptr<run::Display> make_window(const WindowOptions&) { return nullptr; }

}  // namespace displays
