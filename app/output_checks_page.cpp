// The web page writes no files: its recordings go to downloads, and its
// command line sets only --keys, --frames and --fps.
#include "app/output_checks.h"

namespace app {

void check_outputs(const Options&) {}

}  // namespace app
