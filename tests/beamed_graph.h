// A graphics device whose current position a beam follows, as in a run.
#pragma once

#include <cstdint>

#include "pc/graphics/graph.h"
#include "run/beam.h"

namespace test {

// A graphics device in graphics mode whose current position a beam follows, as in a run.
struct BeamedGraph {
  run::Beam beam;
  pc::Graph G{nullptr, &beam};
  BeamedGraph() {
    int16_t gd = pc::VGA, gm = pc::VGAMED;
    G.INITGRAPH(gd, gm, "");
  }
  pc::Graph* operator->() { return &G; }
};

}  // namespace test
