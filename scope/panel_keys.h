// The front panel: the key read in a frame changes one setting. Keys are
// matched by the character delivered (CH), and after #0 by the scan code (CL).
#pragma once

#include "scope/scope_state.h"

namespace scope {

void PANEL_KEYS(ScopeState& S);

}  // namespace scope
