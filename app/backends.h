// The choice of display backend, from the table the backends make of
// themselves (displays/backend.h): which this build has, which can open
// here, and the order the automatic choice tries them in. Knowing every
// backend, the entry is where the advice to try another comes from.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "displays/backend.h"
#include "run/display.h"

namespace app {

struct Choice {
  std::unique_ptr<run::Display> display;
  std::string advice;  // what to try instead, should the display not open
};

// The backend the options name, or the first of the automatic order that can
// open here; a display that cannot be opened (with its reason) when none can.
Choice choose_backend(const Options& options);

// Tells the backends whose display outlives the process (a page) that the
// run ended with `code`.
void tell_ended(int code);

// The backend called `name`, or null.
const displays::Backend* find_backend(std::string_view name);
// The names of the backends, as --backend takes them ("window, terminal, headless or web").
std::string backend_names();
// Those this build has ("window, terminal and headless").
std::string built_backend_names();
// Those a native build may have, as the help offers them ("window, terminal or headless").
std::string native_backend_names();
// The automatic choice's order ("window, then terminal").
std::string automatic_order();

}  // namespace app
