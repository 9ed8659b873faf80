// The display backends, one folder or file each, all behind run::Display.
// The entry's table of backends is the only caller.
#pragma once

#include <memory>
#include <string>

#include "run/display.h"

namespace displays {

struct WindowOptions {
  int scale = 0;               // page scale; 0 picks the largest that fits the desktop
  bool square_pixels = false;  // 1:1 pixels instead of the monitor's 4:3
  bool fullscreen = false;     // start full screen
  int phosphor_ms = 0;         // the afterglow's time constant; 0: the page alone
  bool sound = false;          // play the trace as sound
};

std::unique_ptr<run::Display> make_headless();
// A display that cannot be opened, for the reason given.
std::unique_ptr<run::Display> make_unavailable(std::string why);

// Overrides of the terminal's automatic choice; empty: the choice stands.
struct TerminalOptions {
  std::string symbols;  // braille, blocks or ascii
  std::string colors;   // 24bit, 256, 16, 8 or none
};

bool terminal_built();
std::unique_ptr<run::Display> make_terminal(const TerminalOptions& options);
// Whether a terminal is there to draw on; false with the reason.
bool terminal_available(std::string& why);

// Whether this build has the window backend (SDL2 was found when it was built).
bool window_built();
std::unique_ptr<run::Display> make_window(const WindowOptions& options);
// Whether a desktop is there to open a window on; false with the reason.
bool window_available(std::string& why);

// Whether this build is the browser page's (WebAssembly).
bool web_built();
bool web_available(std::string& why);
std::unique_ptr<run::Display> make_web();
// Tells the page the program has ended, with its exit code.
void web_ended(int code);

}  // namespace displays
