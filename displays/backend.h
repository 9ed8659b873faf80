// What a display backend says of itself, and the table of them. Each
// backend is a folder of displays/ with an about.cpp (its name, options and
// help lines: in every build, whether or not the build has the backend) and,
// where the build has it, a maker (whether it can open here, and the display).
// CMake makes the table from one ondrivex_backend(NAME) line per backend
// (cmake/backends.cmake), in the order the automatic choice tries them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "run/display.h"

namespace displays {

// An option of a backend's own on the command line.
struct BackendOption {
  std::string_view name{};   // "--scale"
  std::string_view value{};  // what it takes, as the help names it ("N"); empty: a flag
  uint64_t lo = 0, hi = 0;   // a whole number from lo to hi...
  std::span<const std::string_view> choices{};  // ...or one of these
  std::string_view help{};                      // its lines in --help, the option's column first
  // The usage error when the run names another backend, or when the
  // automatic choice cannot open this one ("--sound plays in the window
  // only"), and what to use instead; empty: ignored there.
  std::string_view elsewhere{};
  std::string_view instead{};
  // What a run lacks when the automatic choice took another backend ("this
  // run had no sound"), said at its end after `elsewhere`; empty: nothing.
  std::string_view unused{};
};

// The values of the backends' options given on the command line, checked.
class Settings {
 public:
  void set(std::string_view option, std::string value) {
    values_[std::string(option)] = std::move(value);
  }
  bool has(std::string_view option) const { return values_.contains(std::string(option)); }
  // The value given, or empty.
  std::string text(std::string_view option) const;
  // The whole number given, or `otherwise`.
  int64_t number(std::string_view option, int64_t otherwise = 0) const;

 private:
  std::map<std::string, std::string> values_;
};

// What a backend says of itself, from its own folder.
struct About {
  std::string_view name{};
  // Whether a person can type into it: a run on a backend that reads no keys
  // needs --frames, or a key script that ends the program, and is unpaced
  // unless --fps is given.
  bool reads_keys = true;
  // Whether it draws on the terminal, which standard output may be: then no
  // output may be written to standard output while it is a terminal.
  bool owns_stdout = false;
  std::string_view missing{};  // why a build may lack it
  std::string_view advice{};   // what to try when it cannot open
  std::string_view keys{};     // lines for the help's keys, or empty
  std::span<const BackendOption> options{};
};

// What a build that has the backend adds.
struct Maker {
  // Whether it can open here; false with the reason.
  bool (*available)(std::string& why) = nullptr;
  std::unique_ptr<run::Display> (*make)(const Settings& settings) = nullptr;
  // Where the display outlives the process (a page): tells it the run ended
  // with `code` before it started (a usage error); may be null.
  void (*ended)(int code) = nullptr;
  // Whether what it draws on is here (a display, for the window), though it
  // may still not be available (its library not installed): then the
  // automatic choice that takes another says why at the end; null: never.
  bool (*place_here)() = nullptr;
};

// A backend's entry in the table, made from its ondrivex_backend line and its
// backend.cmake.
struct Backend {
  const About* about;
  const Maker* maker;  // null: this build does not have it
  bool automatic;      // tried by the automatic choice
  bool native;         // a native build may have it (the page's build alone has the others)
  bool built() const { return maker != nullptr; }
};

// Every backend, in the automatic choice's order.
std::span<const Backend> backends();

}  // namespace displays
