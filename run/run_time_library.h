// A shared library opened while the program runs, and its functions bound
// by name into a table: the program then starts without it, and says what
// is missing only where it is wanted.
#pragma once

#include <dlfcn.h>

#include <string>

namespace run {

// The library `name`, opened once and kept for the run; nullptr with
// dlerror()'s reason in `why`.
inline void* open_library(const char* name, std::string& why) {
  void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = dlerror();
    why = error != nullptr ? error : std::string(name) + " did not load";
  }
  return library;
}

// Binds `function` to `symbol` of `library`; false, naming the first
// symbol missing in `missing`, once one is.
template <typename Function>
bool bind(void* library, const char* symbol, Function& function, std::string& missing) {
  function = reinterpret_cast<Function>(dlsym(library, symbol));
  if (function == nullptr && missing.empty()) missing = symbol;
  return function != nullptr;
}

}  // namespace run
