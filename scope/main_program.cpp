// The main program and its frame loop.
#include "scope/main_program.h"

#include "scope/graticule.h"
#include "scope/panel_keys.h"
#include "scope/trace.h"

namespace scope {

// STARTUP() sets the state once, then FRAME() repeats until the last key read is ESC. Each frame
// draws on the page not shown, shows it, and then lets a waiting key change the state, so a key's
// effect is seen from the next frame on.
void STARTUP(ScopeState& S, pc::Graph& G) {
  S.GD = pc::VGA;
  S.GM = pc::VGAMED;
  G.INITGRAPH(S.GD, S.GM, DRIVER_PATH);
  S.MAXX = G.GETMAXX();
  S.MAXY = G.GETMAXY();
  S.CENTERX = static_cast<int16_t>(static_cast<uint16_t>(S.MAXX) >> 1);
  S.CENTERY = static_cast<int16_t>(static_cast<uint16_t>(S.MAXY) >> 1);
  S.SX = INITIAL_GAIN;
  S.SY = INITIAL_GAIN;
  S.FREQ = 1.0f;
  S.PHASE = 0.0f;
  S.PAGE = 0;
  S.CH = 0;
  S.FS = INITIAL_FS;
  S.SPEED = DEG5;
}

void FRAME(ScopeState& S, pc::Graph& G, pc::Keyboard& K) {
  S.PAGE ^= 1;  // draw on the hidden page
  G.SETACTIVEPAGE(S.PAGE);
  G.CLEARDEVICE();
  DRAW_TRACE(S, G);
  DRAW_GRATICULE(S, G);
  G.SETVISUALPAGE(S.PAGE);
  if (K.KEYPRESSED()) {
    S.CH = K.READKEY();
    // A 0 announces an extended key, whose second code must be read now or the next frame would
    // take it for a key of its own.
    if (S.CH == 0) S.CL = K.READKEY();
    PANEL_KEYS(S);
  }
  S.PHASE = S.PHASE + S.SPEED;
}

void MAIN_PROGRAM(ScopeState& S, pc::Graph& G, pc::Keyboard& K) {
  STARTUP(S, G);
  do {
    FRAME(S, G, K);
  } while (S.CH != ESC);
  G.CLOSEGRAPH();
}

}  // namespace scope
