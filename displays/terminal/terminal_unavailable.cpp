// Built for the browser: there is no terminal backend in this build.
#include "displays/displays.h"

namespace displays {

bool terminal_built() { return false; }
bool terminal_available(std::string& why) {
  why = "this build has no terminal backend";
  return false;
}
std::unique_ptr<run::Display> make_terminal(const TerminalOptions&) { return nullptr; }

}  // namespace displays
