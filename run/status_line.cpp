// The status line on standard error.
#include "run/status_line.h"

#include <cstdio>

namespace run {
namespace {

// True while a status line stands on the terminal, so clear_status writes no escape codes when
// there is nothing to erase.
bool shown = false;

}  // namespace

void show_status(const std::string& text) {
  // The erase after the text removes the tail of a longer line before.
  std::fprintf(stderr, "\r%s\033[K", text.c_str());
  std::fflush(stderr);
  shown = true;
}

void clear_status() {
  if (!shown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  shown = false;
}

void say(const std::string& message) {
  clear_status();
  std::fprintf(stderr, "ondrivex: %s\n", message.c_str());
}

}  // namespace run
