// Preloaded by the tests (LD_PRELOAD): dlopen of a name listed in
// ONDRIVEX_TEST_HIDE_LIBRARIES (separated by colons) fails as it does for
// a library that is not installed, so that a machine which has the library
// shows what a run without it does. The program itself has no such switch.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

thread_local std::string error_text;
thread_local bool error_pending = false;

bool hidden(const char* name) {
  const char* list = std::getenv("ONDRIVEX_TEST_HIDE_LIBRARIES");
  if (list == nullptr || name == nullptr) return false;
  const std::string names = std::string(":") + list + ":";
  return names.find(std::string(":") + name + ":") != std::string::npos;
}

}  // namespace

extern "C" void* dlopen(const char* name, int flags) {
  using Open = void* (*)(const char*, int);
  static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "dlopen"));
  if (hidden(name)) {
    error_text = std::string(name) + ": cannot open shared object file: No such file or directory";
    error_pending = true;
    return nullptr;
  }
  return real(name, flags);
}

extern "C" char* dlerror() {
  using Error = char* (*)();
  static const Error real = reinterpret_cast<Error>(dlsym(RTLD_NEXT, "dlerror"));
  if (error_pending) {
    error_pending = false;
    return error_text.data();
  }
  return real();
}
