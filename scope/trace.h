// The channel functions and the trace sweep: the angle goes round one turn in
// steps of FS degrees, each point is mapped through the gains to the screen,
// and the points are joined with straight lines in light green.
#pragma once

#include "pc/graphics/graph.h"
#include "scope/scope_state.h"

namespace scope {

// The X and Y channel signals at an angle in radians.
Single FX(Single t);
Single FY(Single t);

// Computes T, X, Y, X1, Y1 for the sweep angle I.
void COMPUTE_POINT(ScopeState& S);

// Draws one frame's trace.
void DRAW_TRACE(ScopeState& S, pc::Graph& G);

}  // namespace scope
