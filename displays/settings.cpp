// The backends' option values.
#include <charconv>

#include "displays/backend.h"

namespace displays {

// Looks up option values by name; one never set reads as empty text, which number() turns into
// `otherwise`.
std::string Settings::text(std::string_view option) const {
  const auto it = values_.find(std::string(option));
  return it == values_.end() ? std::string() : it->second;
}

int64_t Settings::number(std::string_view option, int64_t otherwise) const {
  const std::string value = text(option);
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // The whole text must be one number that fits: "12x" stops at the x and gives `otherwise`, not
  // 12.
  return value.empty() || ec != std::errc{} || end != value.data() + value.size() ? otherwise : n;
}

}  // namespace displays
