// Built when SDL2 is missing: there is no window backend in this build.
#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> make_window_display(const DisplayOptions&) { return nullptr; }

}  // namespace platform
