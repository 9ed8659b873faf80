// The table of display backends.
#include "app/backends.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace app {
namespace {

struct Backend {
  std::string_view name;
  bool (*built)();
  // Whether it can open here; false with the reason.
  bool (*available)(std::string& why);
  std::unique_ptr<run::Display> (*make)(const Options& options);
  bool automatic;            // tried by the automatic choice, in the table's order
  std::string_view missing;  // why a build may lack it
  std::string_view advice;   // what to try when it cannot open
};

// The automatic choice: the first candidate that opens. Why the ones before
// it did not is said once the display is given back, where it is not lost
// under a terminal's picture.
class FirstThatOpens final : public run::Display {
 public:
  using Candidate = std::unique_ptr<run::Display>;
  explicit FirstThatOpens(std::vector<Candidate> candidates, std::string unavailable)
      : candidates_(std::move(candidates)), unavailable_(std::move(unavailable)) {}
  ~FirstThatOpens() override { close(); }

  run::Opened open(const run::Setup& setup) override {
    std::string tried;  // the reasons of those that could have opened but did not
    for (Candidate& c : candidates_) {
      run::Opened opened = c->open(setup);
      if (opened.ok) {
        chosen_ = c.get();
        skipped_ = tried;
        return opened;
      }
      tried += (tried.empty() ? "" : " and ") + opened.why;
    }
    return run::Opened::refused("no display to draw on: " + unavailable_ +
                                (unavailable_.empty() || tried.empty() ? "" : " and ") + tried);
  }
  void present(const run::Frame& frame) override { chosen_->present(frame); }
  run::Input poll() override { return chosen_->poll(); }
  void close() override {
    if (chosen_ == nullptr) return;
    chosen_->close();
    chosen_ = nullptr;
    if (!skipped_.empty()) {
      std::fprintf(stderr, "ondrivex: not in a window: %s%s\n", skipped_.c_str(),
                   sound_ ? "; --sound plays in the window only, so this run had no sound" : "");
    }
  }
  // The window's --sound was asked for: said when another backend took the run.
  void sound_asked() { sound_ = true; }

 private:
  std::vector<Candidate> candidates_;
  std::string unavailable_;  // why the backends not tried were not
  run::Display* chosen_ = nullptr;
  std::string skipped_;
  bool sound_ = false;
};

bool always() { return true; }
bool always_here(std::string&) { return true; }

const std::array<Backend, 4> BACKENDS = {{
    {"window", displays::window_built, displays::window_available,
     [](const Options& o) { return displays::make_window(o.window); }, true,
     "SDL2 was not found when it was built", "try --backend terminal"},
    {"terminal", displays::terminal_built, displays::terminal_available,
     [](const Options& o) { return displays::make_terminal(o.terminal); }, true, "",
     "try --backend headless with --screenshot or --record"},
    {"headless", always, always_here, [](const Options&) { return displays::make_headless(); },
     false, "", ""},
    {"web", displays::web_built, displays::web_available,
     [](const Options&) { return displays::make_web(); }, true,
     "it is the browser page's: a release's ondrivex-web zip, or scripts/web.sh in the source", ""},
}};

// "a, b or c" (`last` is " or " or " and ").
std::string names(bool only_built, const char* last) {
  std::vector<std::string_view> list;
  for (const Backend& b : BACKENDS) {
    if (!only_built || b.built()) list.push_back(b.name);
  }
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += i + 1 == list.size() ? last : ", ";
    out += list[i];
  }
  return out;
}

}  // namespace

std::string backend_names() { return names(false, " or "); }

std::string built_backend_names() { return names(true, " and "); }

bool is_backend(const std::string& name) {
  for (const Backend& b : BACKENDS) {
    if (b.name == name) return true;
  }
  return false;
}

bool is_built(const std::string& name) {
  for (const Backend& b : BACKENDS) {
    if (b.name == name) return b.built();
  }
  return false;
}

std::string why_not_built(const std::string& name) {
  for (const Backend& b : BACKENDS) {
    if (b.name == name) return std::string(b.missing);
  }
  return "";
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
  // Those that can open here are tried in order when graphics mode is entered.
  std::vector<FirstThatOpens::Candidate> candidates;
  std::string unavailable;
  for (const Backend& b : BACKENDS) {
    if (!b.automatic || !b.built()) continue;
    std::string why;
    if (b.available(why)) {
      candidates.push_back(b.make(options));
    } else {
      unavailable += (unavailable.empty() ? "" : " and ") + why;
    }
  }
  auto first = std::make_unique<FirstThatOpens>(std::move(candidates), std::move(unavailable));
  if (options.window.sound) first->sound_asked();
  return {std::move(first), "try --backend headless with --screenshot or --record"};
}

}  // namespace app
