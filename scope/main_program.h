// The main program: enters graphics mode, sets up the scope state, and runs
// the frame loop until Esc, drawing each frame on the hidden page and showing it.
#pragma once

#include "pc/graphics/graph.h"
#include "pc/keyboard/keyboard.h"
#include "scope/scope_state.h"

namespace scope {

// Start-up: INITGRAPH, the screen geometry, the initial settings.
void STARTUP(ScopeState& S, pc::Graph& G);
// One frame of the loop.
void FRAME(ScopeState& S, pc::Graph& G, pc::Keyboard& K);
// The whole program, start-up to CLOSEGRAPH.
void MAIN_PROGRAM(ScopeState& S, pc::Graph& G, pc::Keyboard& K);

// MAIN_PROGRAM in the parts a host that owns the loop runs one at a time:
// the start-up, one pass of the loop (true while another follows: the key
// read was not Esc), and CLOSEGRAPH. The host's tests hold what these run to
// MAIN_PROGRAM run whole.
struct MainProgramParts {
  ScopeState S;
  void start(pc::Graph& G) { STARTUP(S, G); }
  bool frame(pc::Graph& G, pc::Keyboard& K) {
    FRAME(S, G, K);
    return S.CH != ESC;
  }
  void end(pc::Graph& G) { G.CLOSEGRAPH(); }
  // Where the trace is centred, once started.
  pc::Point center() const { return {S.CENTERX, S.CENTERY}; }
};

}  // namespace scope
