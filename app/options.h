// The command line. The program itself takes no arguments; these only set
// up the PC and the run under it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/usage.h"
#include "displays/backend.h"
#include "run/key_script.h"

namespace app {

struct Options {
  std::string backend;          // empty: the automatic choice
  double fps = 70.0;            // the retrace rate; headless runs unpaced (0) unless given
  displays::Settings settings;  // the backends' own options
  run::KeyScript keys;
  std::string keys_file;  // where --keys-file read them: no output may write there
  uint64_t frames = 0;
  std::string screenshot;
  std::string recording;      // --record: a folder of PNGs, or FILE.gif
  bool as_shown = false;      // the screenshot and recording at 4:3, not the exact page
  bool beam = false;          // the trace as a scope's beam, in the pictures as shown too
  bool reads_keys = true;     // the backend reads keys (a display someone watches)
  int beam_afterglow_ms = 0;  // the beam's afterglow: --phosphor MS, or its own default
  std::string key_log;
  std::string wav;  // the run's sound as a WAV file
};

// Parses the arguments; prints help or the version and exits 0, or a usage
// error and exits EXIT_USAGE. `stdout_closed`: standard output was closed
// when the process started (the help then cannot be written: exit 74).
Options parse_options(int argc, char** argv, bool stdout_closed = false);

}  // namespace app
