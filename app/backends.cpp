// The table of display backends.
#include "app/backends.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace app {
namespace {

// The automatic choice: the first candidate that opens. Why the ones before
// it did not, and why one whose display is here could not be tried (SDL2 not
// installed), is said once the display is given back, where it is not lost
// under a terminal's picture.
class FirstThatOpens final : public run::Display {
 public:
  struct Candidate {
    std::string_view name;
    std::unique_ptr<run::Display> display;
  };
  // An option given for one backend, and what is said should another take the run.
  struct Unused {
    std::string_view backend;
    std::string note;
  };
  FirstThatOpens(std::vector<Candidate> candidates, std::string unavailable, std::string passed,
                 std::vector<Unused> unused)
      : candidates_(std::move(candidates)),
        unavailable_(std::move(unavailable)),
        passed_(std::move(passed)),
        unused_(std::move(unused)) {}
  ~FirstThatOpens() override { close(); }

  run::Opened open(const run::Setup& setup) override {
    std::string tried;  // the reasons of those that could have opened but did not
    for (Candidate& c : candidates_) {
      run::Opened opened = c.display->open(setup);
      if (opened.ok) {
        chosen_ = &c;
        skipped_ = passed_ + (passed_.empty() || tried.empty() ? "" : " and ") + tried;
        return opened;
      }
      tried += (tried.empty() ? "" : " and ") + opened.why;
    }
    return run::Opened::refused("no display to draw on: " + unavailable_ +
                                (unavailable_.empty() || tried.empty() ? "" : " and ") + tried);
  }
  void present(const run::Frame& frame) override { chosen_->display->present(frame); }
  run::Input poll() override { return chosen_->display->poll(); }
  void close() override {
    if (chosen_ == nullptr) return;
    chosen_->display->close();
    if (!skipped_.empty()) {
      std::string notes;
      for (const Unused& u : unused_) {
        if (u.backend != chosen_->name) notes += "; " + u.note;
      }
      std::fprintf(stderr, "ondrivex: not in a window: %s%s\n", skipped_.c_str(), notes.c_str());
    }
    chosen_ = nullptr;
  }

 private:
  std::vector<Candidate> candidates_;
  std::string unavailable_;  // why the backends not tried were not
  std::string passed_;       // ...of those whose display is here
  std::vector<Unused> unused_;
  Candidate* chosen_ = nullptr;
  std::string skipped_;
};

// The display that cannot be had: INITGRAPH fails with its reason, and the
// program takes the path of graphics mode not entered.
class Unavailable final : public run::Display {
 public:
  explicit Unavailable(std::string why) : why_(std::move(why)) {}
  run::Opened open(const run::Setup&) override { return run::Opened::refused(why_); }
  void present(const run::Frame&) override {}
  run::Input poll() override { return {}; }
  void close() override {}

 private:
  std::string why_;
};

// "a, b or c" of the backends `which` takes (`last` is " or ", " and " or ", then ").
std::string names(bool (*which)(const displays::Backend&), const char* last) {
  std::vector<std::string_view> list;
  for (const displays::Backend& b : displays::backends()) {
    if (which(b)) list.push_back(b.about->name);
  }
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += i + 1 == list.size() ? last : ", ";
    out += list[i];
  }
  return out;
}

}  // namespace

std::string backend_names() {
  return names([](const displays::Backend&) { return true; }, " or ");
}

std::string built_backend_names() {
  return names([](const displays::Backend& b) { return b.built(); }, " and ");
}

std::string native_backend_names() {
  return names([](const displays::Backend& b) { return b.native; }, " or ");
}

std::string automatic_order() {
  return names([](const displays::Backend& b) { return b.native && b.automatic; }, ", then ");
}

void tell_ended(int code) {
  for (const displays::Backend& b : displays::backends()) {
    if (b.built() && b.maker->ended != nullptr) b.maker->ended(code);
  }
}

const displays::Backend* find_backend(std::string_view name) {
  for (const displays::Backend& b : displays::backends()) {
    if (b.about->name == name) return &b;
  }
  return nullptr;
}

Choice choose_backend(const Options& options) {
  if (const displays::Backend* b = find_backend(options.backend)) {
    const std::string advice(b->about->advice);
    if (!b->built()) {
      return {std::make_unique<Unavailable>("this build has no " + std::string(b->about->name) +
                                            " backend (" + std::string(b->about->missing) + ")"),
              advice};
    }
    return {b->maker->make(options.settings), advice};
  }
  // Those that can open here are tried in order when graphics mode is entered.
  std::vector<FirstThatOpens::Candidate> candidates;
  std::string unavailable, passed;
  std::vector<FirstThatOpens::Unused> unused;
  std::string advice;  // where none opens: what the last of the order advises
  for (const displays::Backend& b : displays::backends()) {
    for (const displays::BackendOption& o : b.about->options) {
      if (!o.unused.empty() && options.settings.has(o.name)) {
        unused.push_back(
            {b.about->name, std::string(o.elsewhere) + ", so " + std::string(o.unused)});
      }
    }
    if (!b.automatic || !b.built()) continue;
    advice = b.about->advice;
    std::string why;
    if (b.maker->available(why)) {
      candidates.push_back({b.about->name, b.maker->make(options.settings)});
    } else {
      unavailable += (unavailable.empty() ? "" : " and ") + why;
      if (b.maker->place_here != nullptr && b.maker->place_here()) {
        passed += (passed.empty() ? "" : " and ") + why;
      }
    }
  }
  return {std::make_unique<FirstThatOpens>(std::move(candidates), std::move(unavailable),
                                           std::move(passed), std::move(unused)),
          advice};
}

}  // namespace app
