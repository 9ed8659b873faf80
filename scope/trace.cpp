// The trace sweep.
#include "scope/trace.h"

#include <array>

#include "pc/numbers/ext.h"
#include "pc/numbers/sine.h"

namespace scope {
namespace {

using pc::ROUND;

// The low 16 bits of the 32-bit sum become the signed coordinate.
int16_t low16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

// The screen column of an X channel value, and the row of a Y channel value.
int16_t column_of(const ScopeState& S, Single x) {
  return low16(int64_t{S.CENTERX} + ROUND(S.SX * x));
}
int16_t row_of(const ScopeState& S, Single y) {
  return low16(int64_t{S.CENTERY} - ROUND(S.SY * y));
}

// The sweep angles from 0 in steps of FS, calling point() for each after
// setting S.I: the test comes before the step, so the last angle is the
// first multiple of FS that is not below 360.
template <class Point>
void sweep(ScopeState& S, Point&& point) {
  S.I = 0;
  point();
  while (S.I < 360) {
    S.I = static_cast<int16_t>(S.I + S.FS);
    point();
  }
}

}  // namespace

// Both channels are the sine of their argument, rounded to Single.
Single FX(Single t) { return pc::SIN_SINGLE(t.value); }
Single FY(Single t) { return pc::SIN_SINGLE(t.value); }

void COMPUTE_POINT(ScopeState& S) {
  S.T = S.I * DEG;
  S.X = FX(S.T * S.FREQ);
  S.Y = FY(S.T * S.FREQ + S.PHASE);
  S.X1 = column_of(S, S.X);
  S.Y1 = row_of(S, S.Y);
}

void DRAW_TRACE(ScopeState& S, pc::Graph& G) {
  // The sweep's angles and the X channel's columns are the same from frame
  // to frame until FS, FREQ, SX or CENTERX changes: they are kept from the
  // frame that worked them out (per thread), and only the Y channel, which
  // the phase moves, is worked out every frame, by the same expressions as
  // COMPUTE_POINT.
  struct Columns {
    int16_t fs = 0, centerx = 0;
    uint32_t freq = 0, sx = 0;
    bool valid = false;
    size_t count = 0;  // FS >= 1: at most 0 to 360 degrees
    std::array<Single, 361> t;
    std::array<int16_t, 361> xs;
    int16_t last_i = 0;  // the sweep's last angle, and its X channel
    Single last_x;
  };
  static thread_local Columns columns;
  const uint32_t freq = pc::bit_cast<uint32_t>(S.FREQ.value),
                 sx = pc::bit_cast<uint32_t>(S.SX.value);
  if (!columns.valid || columns.fs != S.FS || columns.centerx != S.CENTERX ||
      columns.freq != freq || columns.sx != sx) {
    columns.count = 0;
    sweep(S, [&] {
      S.T = S.I * DEG;
      S.X = FX(S.T * S.FREQ);
      columns.t[columns.count] = S.T;
      columns.xs[columns.count++] = column_of(S, S.X);
    });
    columns.last_i = S.I;
    columns.last_x = S.X;
    columns.fs = S.FS;
    columns.centerx = S.CENTERX;
    columns.freq = freq;
    columns.sx = sx;
    columns.valid = true;
  }
  // The points first, then the lines through them. No point depends on the
  // drawing, and computed back to back their sines overlap in the processor
  // instead of each waiting behind the line before it.
  std::array<int16_t, 361> ys;
  const size_t count = columns.count;
  size_t k = 0;
  do {  // the sweep has at least its point at 0
    S.Y = FY(columns.t[k] * S.FREQ + S.PHASE);
    ys[k] = row_of(S, S.Y);
  } while (++k < count);
  // The sweep leaves its last point in the state, as COMPUTE_POINT does.
  S.I = columns.last_i;
  S.T = columns.t[count - 1];
  S.X = columns.last_x;
  S.X1 = columns.xs[count - 1];
  S.Y1 = ys[count - 1];
  G.SETCOLOR(pc::LIGHTGREEN);
  G.MOVETO(columns.xs[0], ys[0]);
  G.lines_to(columns.xs.data() + 1, ys.data() + 1, count - 1);
}

}  // namespace scope
