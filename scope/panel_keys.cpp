// The front-panel keys. Each step is applied first and its bound tested
// after; Single sums are taken in long double and rounded to float.
#include "scope/panel_keys.h"

namespace scope {
namespace {

float add(float a, long double b) { return static_cast<float>(a + b); }

}  // namespace

void PANEL_KEYS(ScopeState& S) {
  if (S.CH == 0) {
    switch (S.CL) {
      case UP:
        S.SY = add(S.SY, GAIN_STEP);
        break;  // vertical gain
      case DOWN:
        S.SY = add(S.SY, -GAIN_STEP);
        break;
      case RIGHT:
        S.SX = add(S.SX, GAIN_STEP);
        break;  // horizontal gain
      case LEFT:
        S.SX = add(S.SX, -GAIN_STEP);
        break;
      default:
        break;
    }
    return;
  }
  switch (S.CH) {
    case '+':  // frequency factor
      S.FREQ = add(S.FREQ, FREQ_STEP);
      break;
    case '-':
      S.FREQ = add(S.FREQ, -FREQ_STEP);
      if (S.FREQ < FREQ_FLOOR) S.FREQ = FREQ_FLOOR;
      break;
    case '*':  // sweep step: finer
      S.FS = static_cast<int16_t>(S.FS - 1);
      if (S.FS < 1) S.FS = 1;
      break;
    case '/':  // sweep step: coarser
      S.FS = static_cast<int16_t>(S.FS + 1);
      if (S.FS > S.MAXX) S.FS = S.MAXX;
      break;
    case '0':  // phase drift
      S.SPEED = add(S.SPEED, DEG5);
      break;
    case '.':
      S.SPEED = add(S.SPEED, -DEG5);
      break;
    default:  // Esc and every other key: nothing here
      break;
  }
}

}  // namespace scope
