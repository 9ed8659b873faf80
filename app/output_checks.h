// Outputs that would write over each other or over the run's own key
// script: two outputs naming one file, a file in the PNG recording's
// folder, an output naming the --keys-file script (as `cp a a` refuses);
// --as-shown with no picture to shape.
#pragma once

#include "app/options.h"

namespace app {

// A usage error for the first collision found; returns when there is none.
void check_outputs(const Options& options);

}  // namespace app
