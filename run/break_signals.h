// The signals that ask a program to stop (SIGINT, SIGTERM, SIGHUP, SIGQUIT)
// are the break on every display, as Ctrl-Break is: the run presses it
// at the next retrace, so the program ends with "^C" and 255 through its one
// way out, and the display and the outputs are given back.
#pragma once

namespace run {

class BreakSignals {
 public:
  BreakSignals();   // installs the handlers
  ~BreakSignals();  // puts back what was there
  BreakSignals(const BreakSignals&) = delete;
  BreakSignals& operator=(const BreakSignals&) = delete;
  // True once one of the signals came since the last call.
  static bool take();
};

}  // namespace run
