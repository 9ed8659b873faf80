// The graticule and caption.
#include "scope/graticule.h"

namespace scope {

// White is set first because the outlines, axes and text that follow are drawn in the current
// colour; the axes cross at CENTERX, CENTERY.
void DRAW_GRATICULE(const ScopeState& S, pc::Graph& G) {
  G.SETCOLOR(pc::WHITE);
  G.RECTANGLE(0, 0, S.MAXX, S.MAXY);
  G.LINE(0, S.CENTERY, S.MAXX, S.CENTERY);
  G.LINE(S.CENTERX, 0, S.CENTERX, S.MAXY);
  G.RECTANGLE(CAPTION_LEFT, CAPTION_TOP, CAPTION_RIGHT, CAPTION_BOTTOM);
  G.OUTTEXTXY(TITLE_X, TITLE_Y, TITLE);
  G.OUTTEXTXY(CREDIT_X, CREDIT_Y, CREDIT);
}

}  // namespace scope
