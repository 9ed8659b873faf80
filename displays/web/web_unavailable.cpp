// Built outside the browser: there is no web backend in this build.
#include "displays/displays.h"

namespace displays {

bool web_built() { return false; }
bool web_available(std::string& why) {
  why = "the web backend runs only in a browser page";
  return false;
}
std::unique_ptr<run::Display> make_web() { return nullptr; }
void web_ended(int) {}

}  // namespace displays
