// Usage errors of the command line: one line on standard error, exit 2.
#pragma once

#include <string>
#include <string_view>

namespace app {

inline constexpr int EXIT_USAGE = 2;

[[noreturn]] void usage_error(const std::string& message);
// A value as a usage error quotes it: whole when short, else its start and
// its length; control characters as \n, \t or \xNN.
std::string quoted(std::string_view text);

}  // namespace app
