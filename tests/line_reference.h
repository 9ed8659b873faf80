// A brute-force reference of the line rule, for the tests and the fuzzer:
// per major coordinate, the minor coordinate nearest the true line, found by
// trying candidates, with exact integer distances.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

namespace test {

// Reference: for each major coordinate between the ends, the minor coordinate
// whose distance to the true line is least, ties to the smaller; then keep
// what lies on the screen.
inline std::set<std::pair<int, int>> reference_line(int x0, int y0, int x1, int y1, int w, int h) {
  std::set<std::pair<int, int>> out;
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  if (dx == 0 && dy == 0) {
    if (x0 >= 0 && x0 < w && y0 >= 0 && y0 < h) out.insert({x0, y0});
    return out;
  }
  const bool x_major = std::llabs(dx) >= std::llabs(dy);
  const int64_t m0 = x_major ? x0 : y0, n0 = x_major ? y0 : x0;
  const int64_t dm = x_major ? dx : dy, dn = x_major ? dy : dx;
  const int64_t m_lo = std::min<int64_t>(m0, m0 + dm), m_hi = std::max<int64_t>(m0, m0 + dm);
  const int64_t m_size = x_major ? w : h;
  for (int64_t m = std::max<int64_t>(m_lo, 0); m <= std::min<int64_t>(m_hi, m_size - 1); ++m) {
    // True minor coordinate n0 + (m - m0) dn / dm = num / dm; compare candidates
    // by 2 |n dm - num| against |dm| to stay exact.
    const int64_t num = n0 * dm + (m - m0) * dn;
    int64_t best = 0;
    int64_t best_err = -1;
    const long double approx = static_cast<long double>(num) / dm;
    for (int64_t n = static_cast<int64_t>(approx) - 2; n <= static_cast<int64_t>(approx) + 2; ++n) {
      const int64_t err = std::llabs(n * dm - num);
      if (best_err < 0 || err < best_err) {
        best_err = err;
        best = n;
      }
    }
    const int x = static_cast<int>(x_major ? m : best), y = static_cast<int>(x_major ? best : m);
    if (x >= 0 && x < w && y >= 0 && y < h) out.insert({x, y});
  }
  return out;
}

}  // namespace test
