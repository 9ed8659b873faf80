// The line rule of the graphics layer, on its own so that it can be tested and
// fuzzed against a brute-force reference.
//
// A line lights, for each column between its ends inclusive when |dx| >= |dy|
// (for each row otherwise), the one pixel nearest the true line through the
// two ends, a tie going to the smaller coordinate. So a line gives the same
// pixels from either end, and one pixel when the ends meet. Clipping keeps
// exactly the pixels of that line that lie inside width x height, found
// without stepping through the part outside.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pc {

// Calls plot(x, y) for every pixel of the line inside [0, width) x [0, height),
// in order of increasing major coordinate.
template <class Plot>
void draw_line(int x0, int y0, int x1, int y1, int width, int height, Plot&& plot);

namespace line_detail {

// ceil(a / b) for b > 0.
constexpr int64_t ceil_div(int64_t a, int64_t b) { return a / b + (a % b > 0 ? 1 : 0); }

// floor(a / b) for b > 0.
constexpr int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b < 0 ? 1 : 0); }

// A line as it is walked: from the end with the smaller major coordinate
// (the rule is symmetric), at (m0, n0) in major and minor coordinates,
// going dm >= 0 along the major axis and dn, |dn| <= dm, along the minor.
template <class I>
struct Oriented {
  bool x_major;
  I m0, n0, dm, dn;
};
template <class I>
constexpr Oriented<I> orient(int x0, int y0, int x1, int y1) {
  const I dx = I{x1} - x0, dy = I{y1} - y0;
  const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  Oriented<I> o{x_major, I{x_major ? x0 : y0}, I{x_major ? y0 : x0}, x_major ? dx : dy,
                x_major ? dy : dx};
  if (o.dm < 0) {
    o.m0 += o.dm;
    o.n0 += o.dn;
    o.dm = -o.dm;
    o.dn = -o.dn;
  }
  return o;
}

// How far a step moves the minor coordinate before its carry: floor(dn / dm),
// which is -1, 0 or 1.
template <class I>
constexpr I q_step_of(I dn, I dm) {
  return dn == dm ? 1 : dn >= 0 ? 0 : -1;
}

// Plots a line's pixels at major coordinates first to last: the minor
// coordinate n at the first, then, each step, the remainder r goes down by
// r_step and n up by q_step, and when r goes below 0 it wraps by two_dm and
// n goes up one more. In WebAssembly the steps go inline into their caller:
// a call there passes the plot's copy through memory, and its caller's
// values across the call through memory too (660 instructions a frame
// there); natively the compiler decides.
#if defined(__wasm__)
#define ONDRIVEX_STEPS_INLINE [[gnu::always_inline]] inline
#else
#define ONDRIVEX_STEPS_INLINE
#endif
template <class Plot>
ONDRIVEX_STEPS_INLINE void steps(int first, int last, int n, int r, int q_step, int r_step,
                                 int two_dm, bool x_major,
                                 Plot plot) {  // a copy, which nothing the plot writes can alias
  auto run = [&](auto put) {
    put(first, n);
    // Without a branch (which way the error goes is as good as random), and
    // with both candidates computed from r at once, so that the chain from
    // one pixel to the next is a subtraction and a select.
    const int wrap = two_dm - r_step;
    auto step = [&](int m) {
      const int down = r - r_step, wrapped = r + wrap;
      const bool carry = down < 0;
      r = carry ? wrapped : down;
      n += q_step + carry;
      put(m, n);
    };
    // Four steps a pass: fewer tests of the end, and in WebAssembly fewer
    // of the engine's checks for an interrupt, which come once a pass.
#if defined(__wasm__)
    // There the odd steps come first, straight through: a loop for them
    // costs the engine more (its setup, its checks) than the jump into them.
    int m = first;
    switch ((last - first) & 3) {
      case 3:
        step(++m);
        [[fallthrough]];
      case 2:
        step(++m);
        [[fallthrough]];
      case 1:
        step(++m);
        break;
      default:
        break;
    }
    while (m < last) {
      step(m + 1);
      step(m + 2);
      step(m + 3);
      step(m + 4);
      m += 4;
    }
#else
    // Natively the compiler's own loop for the odd steps measured faster
    // than the jump into them.
#if defined(__clang__)
#pragma clang loop unroll_count(4)
#else
#pragma GCC unroll 4
#endif
    for (int m = first + 1; m <= last; ++m) step(m);
#endif
  };
  if (x_major) {
    run([&](int m, int n_) { plot(m, n_); });
  } else {
    run([&](int m, int n_) { plot(n_, m); });
  }
}
#undef ONDRIVEX_STEPS_INLINE

// Steps along the major axis of a line over [m_lo, m_hi] (already clipped to
// the major range), plotting where the minor coordinate lies in [0, n_size).
// The minor coordinate at major coordinate m of the line from (m0, n0) with
// slope dn/dm (dm > 0) is n(m) = n0 + (m - m0) dn / dm rounded to nearest,
// ties down, which is n0 + ceil((2 (m - m0) dn - dm) / (2 dm)).
template <class Plot>
void walk(int64_t m0, int64_t n0, int64_t dm, int64_t dn, int64_t m_lo, int64_t m_hi,
          int64_t n_size, bool x_major, Plot& plot) {
  // The minor coordinate is monotone in m, between those of the ends: a line
  // with both ends on one side of the screen has nothing on it. Otherwise
  // narrow [m_lo, m_hi] to where it is inside, unless both ends already are.
  const int64_t n_end = n0 + dn;
  if ((n0 < 0 && n_end < 0) || (n0 >= n_size && n_end >= n_size)) return;
  const bool inside = n0 >= 0 && n0 < n_size && n_end >= 0 && n_end < n_size;
  if (!inside) {  // dn is not 0 here: the ends lie apart
    // With j = m - m0, n(m) >= t exactly where 2 j dn - dm > (t - n0 - 1) 2 dm,
    // that is 2 j dn > k(t) with k(t) = (2 (t - n0) - 1) dm: one division
    // finds where that starts (dn > 0) or ends (dn < 0).
    auto k = [&](int64_t t) { return (2 * (t - n0) - 1) * dm; };
    if (dn > 0) {  // n(m) >= t from j = floor(k / 2dn) + 1 on
      m_lo = std::max(m_lo, m0 + floor_div(k(0), 2 * dn) + 1);
      m_hi = std::min(m_hi, m0 + floor_div(k(n_size), 2 * dn));
    } else {  // n(m) >= t up to j = ceil(-k / 2|dn|) - 1
      m_lo = std::max(m_lo, m0 + ceil_div(-k(n_size), -2 * dn));
      m_hi = std::min(m_hi, m0 + ceil_div(-k(0), -2 * dn) - 1);
    }
  }
  if (m_lo > m_hi) return;

  // Exact incremental form: a(m) = 2 (m - m0) dn - dm = n' * 2dm - r with
  // 0 <= r < 2dm, where n' = n - n0; each step adds 2dn to a.
  // From the line's own end (not clipped) a(m0) = -dm, so n' = 0 and r = dm;
  // and |dn| <= dm, so a step moves the minor coordinate by floor(dn / dm),
  // which is -1, 0 or 1: no division is needed but for a clipped start.
  const int64_t two_dm = 2 * dm;
  int64_t n = 0, r = dm;
  if (m_lo != m0) {
    const int64_t a = 2 * (m_lo - m0) * dn - dm;
    n = ceil_div(a, two_dm);
    r = n * two_dm - a;
  }
  const int64_t q_step = q_step_of(dn, dm);
  const int64_t r_step = 2 * dn - q_step * two_dm;
  // Inside the screen every quantity fits 32 bits: the steps run in int.
  steps(static_cast<int>(m_lo), static_cast<int>(m_hi), static_cast<int>(n + n0),
        static_cast<int>(r), static_cast<int>(q_step), static_cast<int>(r_step),
        static_cast<int>(two_dm), x_major, plot);
}

}  // namespace line_detail

template <class Plot>
void draw_line(int x0, int y0, int x1, int y1, int width, int height, Plot&& plot) {
  using namespace line_detail;
  auto on = [](int v, int size) { return static_cast<unsigned>(v) < static_cast<unsigned>(size); };
  if (on(x0, width) && on(x1, width) && on(y0, height) && on(y1, height)) {
    // Both ends on the screen, as most lines have: nothing to clip, all in
    // int, from the line's own end (n' = 0 and r = dm, as in walk()).
    const Oriented<int> o = orient<int>(x0, y0, x1, y1);
    const int q_step = q_step_of(o.dn, o.dm);
    steps(o.m0, o.m0 + o.dm, o.n0, o.dm, q_step, 2 * o.dn - q_step * 2 * o.dm, 2 * o.dm, o.x_major,
          plot);
    return;
  }
  if (x0 == x1 && y0 == y1) return;  // a point off the screen
  // Clipped, in 64 bits: the clip's products of two 17-bit differences do not fit 32.
  const Oriented<int64_t> o = orient<int64_t>(x0, y0, x1, y1);
  const int64_t m_size = o.x_major ? width : height;
  const int64_t n_size = o.x_major ? height : width;
  const int64_t m_lo = o.m0 > 0 ? o.m0 : 0;
  const int64_t m_hi = o.m0 + o.dm < m_size - 1 ? o.m0 + o.dm : m_size - 1;
  if (m_lo > m_hi) return;
  walk(o.m0, o.n0, o.dm, o.dn, m_lo, m_hi, n_size, o.x_major, plot);
}

}  // namespace pc
