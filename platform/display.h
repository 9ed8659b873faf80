// The display backends: what shows the visual page and where keystrokes come
// from. Each backend is one file with these verbs; it converts and delivers,
// and decides nothing about the scope.
#pragma once

#include <memory>
#include <string>

#include "platform/graph.h"
#include "platform/keyboard.h"

namespace platform {

struct DisplayOptions {
  int scale = 0;               // window: page scale; 0 picks the largest that fits the desktop
  bool square_pixels = false;  // window: 1:1 pixels instead of the monitor's 4:3
  bool fullscreen = false;     // window: start full screen
  double fps = 70.0;           // the retrace rate: the window waits for vsync only when the
                      // display refreshes at least this fast, so vsync never slows the clock
};

class Display {
 public:
  virtual ~Display() = default;
  // Takes the display; false with the reason (and what to try instead) in `why`.
  virtual bool open(std::string& why) = 0;
  // Shows the visual page; called once per retrace tick.
  virtual void present(const PageView& page) = 0;
  // Types what the user has typed since the last call; may press the break.
  virtual void poll(Keyboard& keyboard) = 0;
  // False when nothing but the key script can ever type a key.
  virtual bool has_live_input() const = 0;
  // True once the user has closed the display: the program ends as after Esc.
  virtual bool close_requested() const { return false; }
  // Gives the display back as it was found; safe to call twice.
  virtual void close() = 0;
};

std::unique_ptr<Display> make_headless_display();
// A display that cannot be opened, for the reason given.
std::unique_ptr<Display> make_no_display(std::string why);
// nullptr when this build has no such backend.
std::unique_ptr<Display> make_terminal_display();
std::unique_ptr<Display> make_window_display(const DisplayOptions& options);

}  // namespace platform
