// The table of display backends: which this build has, which can open here,
// and the order the automatic choice tries them in. The only place that
// knows more than one backend, so the only place that gives advice.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "run/display.h"

namespace app {

struct Choice {
  std::unique_ptr<run::Display> display;
  std::string advice;  // what to try instead, should the display not open
};

// The backend the options name, or the first of the automatic order that can
// open here; a display that cannot be opened (with its reason) when none can.
Choice choose_backend(const Options& options);

// The names of the backends, as --backend takes them ("window, terminal, headless or web").
std::string backend_names();
bool is_backend(const std::string& name);
// Whether this build has the backend `name`, and why not.
bool is_built(const std::string& name);
std::string why_not_built(const std::string& name);
// Those this build has ("window, terminal and headless").
std::string built_backend_names();

}  // namespace app
