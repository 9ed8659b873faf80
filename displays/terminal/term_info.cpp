// The terminfo calls, behind names of our own.
#include "displays/terminal/term_info.h"

#include <term.h>

namespace displays::terminfo {

// With err passed, setupterm returns on failure instead of printing a message and ending the
// process.
bool load(const char* name) {
  int err = 0;
  return setupterm(const_cast<char*>(name), -1, &err) == 0 && err == 1;  // OK, found
}

// tigetstr gives -1 for a name that is no string capability and null for an absent one.
const char* text(const char* cap) {
  const char* s = tigetstr(const_cast<char*>(cap));
  return (s == nullptr || s == reinterpret_cast<const char*>(-1)) ? nullptr : s;
}

int number(const char* cap) {
  const int n = tigetnum(const_cast<char*>(cap));
  return n < 0 ? -1 : n;
}

bool flag(const char* cap) { return tigetflag(const_cast<char*>(cap)) > 0; }

// Copied, because the next tiparm call reuses its buffer.
std::string with(const char* string, int p1, int p2) {
  const char* s = tiparm(string, p1, p2);
  return s == nullptr ? std::string() : std::string(s);
}

// With cur_term null, a second call does nothing.
void unload() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

}  // namespace displays::terminfo
