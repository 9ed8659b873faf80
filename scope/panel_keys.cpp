// The front-panel keys. Each step is applied first and its bound tested
// after; the sums are extended and rounded to Single where they are stored.
#include "scope/panel_keys.h"

namespace scope {

void PANEL_KEYS(ScopeState& S) {
  if (S.CH == 0) {
    switch (S.CL) {
      case UP:
        S.SY = S.SY + GAIN_STEP;
        break;  // vertical gain
      case DOWN:
        S.SY = S.SY - GAIN_STEP;
        break;
      case RIGHT:
        S.SX = S.SX + GAIN_STEP;
        break;  // horizontal gain
      case LEFT:
        S.SX = S.SX - GAIN_STEP;
        break;
      default:
        break;
    }
    return;
  }
  switch (S.CH) {
    case '+':  // frequency factor
      S.FREQ = S.FREQ + FREQ_STEP;
      break;
    case '-':
      S.FREQ = S.FREQ - FREQ_STEP;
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
      S.SPEED = S.SPEED + DEG5;
      break;
    case '.':
      S.SPEED = S.SPEED - DEG5;
      break;
    default:  // Esc and every other key: nothing here
      break;
  }
}

}  // namespace scope
