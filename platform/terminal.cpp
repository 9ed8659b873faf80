/*
 * Makes no terminal display: callers always get a null pointer.
 */
#include "platform/display.h"

namespace platform {

std::unique_ptr<Display> make_terminal_display() {
  return nullptr;
}

}  // namespace platform
