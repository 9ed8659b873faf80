// The trace sweep.
#include "scope/trace.h"

#include <array>

#include "pc/numbers/ext.h"
#include "pc/numbers/sine.h"

namespace scope {
namespace {

// The low 16 bits of the 32-bit sum become the signed coordinate.
int16_t low16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }

}  // namespace

// Both channels are the sine of their argument, rounded to Single.
Single FX(Single t) { return pc::SIN_SINGLE(t.value); }
Single FY(Single t) { return pc::SIN_SINGLE(t.value); }

void COMPUTE_POINT(ScopeState& S) {
  using pc::ROUND;
  S.T = S.I * DEG;
  S.X = FX(S.T * S.FREQ);
  S.Y = FY(S.T * S.FREQ + S.PHASE);
  S.X1 = low16(int64_t{S.CENTERX} + ROUND(S.SX * S.X));
  S.Y1 = low16(int64_t{S.CENTERY} - ROUND(S.SY * S.Y));
}

void DRAW_TRACE(ScopeState& S, pc::Graph& G) {
  // The sweep's points first, then the lines through them. No point depends
  // on the drawing, and computed back to back their sines overlap in the
  // processor instead of each waiting behind the line before it. (Two arrays,
  // not pairs: X1 and Y1 are stored apart, and one load of both would have
  // to wait for the two stores to retire.)
  std::array<int16_t, 361> xs, ys;  // FS >= 1: at most 0 to 360 degrees
  size_t count = 0;
  S.I = 0;
  COMPUTE_POINT(S);
  xs[count] = S.X1;
  ys[count++] = S.Y1;
  // The test comes before the step: the last point is the first multiple of
  // FS that is not below 360.
  while (S.I < 360) {
    S.I = static_cast<int16_t>(S.I + S.FS);
    COMPUTE_POINT(S);
    xs[count] = S.X1;
    ys[count++] = S.Y1;
  }
  G.SETCOLOR(pc::LIGHTGREEN);
  G.MOVETO(xs[0], ys[0]);
  for (size_t k = 1; k < count; ++k) G.LINETO(xs[k], ys[k]);
}

}  // namespace scope
