// The table of display backends.
#include "app/backends.h"

#include <array>
#include <string_view>

namespace app {
namespace {

struct Backend {
  std::string_view name;
  bool (*built)();
  // Whether it can open here; false with the reason.
  bool (*available)(std::string& why);
  std::unique_ptr<machine::Display> (*make)(const Options& options);
  bool automatic;            // tried by the automatic choice, in the table's order
  std::string_view missing;  // why a build may lack it
  std::string_view advice;   // what to try when it cannot open
};

bool always() { return true; }
bool always_here(std::string&) { return true; }

const std::array<Backend, 3> BACKENDS = {{
    {"window", displays::window_built, displays::window_available,
     [](const Options& o) { return displays::make_window(o.window); }, true,
     "SDL2 was not found when it was built", "try --backend terminal"},
    {"terminal", always, displays::terminal_available,
     [](const Options&) { return displays::make_terminal(); }, true, "",
     "try --backend headless with --screenshot or --record"},
    {"headless", always, always_here, [](const Options&) { return displays::make_headless(); },
     false, "", ""},
}};

}  // namespace

std::string backend_names() {
  std::string out;
  for (size_t i = 0; i < BACKENDS.size(); ++i) {
    if (i > 0) out += i + 1 == BACKENDS.size() ? " or " : ", ";
    out += BACKENDS[i].name;
  }
  return out;
}

bool is_backend(const std::string& name) {
  for (const Backend& b : BACKENDS) {
    if (b.name == name) return true;
  }
  return false;
}

Choice choose_backend(const Options& options) {
  if (!options.backend.empty()) {
    for (const Backend& b : BACKENDS) {
      if (b.name != options.backend) continue;
      if (!b.built()) {
        return {displays::make_unavailable("this build has no " + std::string(b.name) +
                                           " backend (" + std::string(b.missing) + ")"),
                std::string(b.advice)};
      }
      return {b.make(options), std::string(b.advice)};
    }
  }
  std::string reasons;
  for (const Backend& b : BACKENDS) {
    if (!b.automatic || !b.built()) continue;
    std::string why;
    if (b.available(why)) return {b.make(options), std::string(b.advice)};
    reasons += (reasons.empty() ? "" : " and ") + why;
  }
  return {displays::make_unavailable("no display to draw on: " + reasons),
          "try --backend headless with --screenshot or --record"};
}

}  // namespace app
