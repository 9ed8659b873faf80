// Usage errors.
#include "app/usage.h"

#include <cstdio>
#include <cstdlib>

#include "app/backends.h"
#include "run/key_tokens.h"

namespace app {

[[noreturn]] void usage_error(const std::string& message) {
  std::fprintf(stderr, "ondrivex: %s (see ondrivex --help)\n", message.c_str());
  tell_ended(EXIT_USAGE);  // a page shows the end; elsewhere nothing
  std::exit(EXIT_USAGE);
}

// A value as a usage error quotes it: whole when short, else its start and its length.
std::string quoted(std::string_view text) {
  constexpr size_t MAX = 60;
  const auto visible = [](std::string_view part) {
    std::string out;
    for (const char c : part) {
      if (c == '\n') {
        out += "\\n";
      } else if (c == '\t') {
        out += "\\t";
      } else if (static_cast<unsigned char>(c) < ' ' || c == 127) {
        out += "\\x" + run::tokens::hex(static_cast<unsigned char>(c), 2);
      } else {
        out += c;
      }
    }
    return out;
  };
  if (text.size() <= MAX) return "'" + visible(text) + "'";
  return "'" + visible(text.substr(0, 40)) + "...' (" + std::to_string(text.size()) +
         " characters)";
}

}  // namespace app
