// What a display backend is to the run: it shows the visual page once a
// retrace, types what the user typed into the keyboard buffer, and gives the
// display back. Backends live in displays/; they convert and deliver, and
// decide nothing about the scope.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "pc/graphics/page.h"
#include "pc/keyboard/keyboard.h"

namespace run {

class Display {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~Display() = default;
  // Takes the display, which will be shown a page `retrace_hz` times a
  // second (0: as fast as frames come); false with the reason in `why` (a
  // fact, not advice: the entry knows the other backends and says what to try).
  virtual bool open(double retrace_hz, std::string& why) = 0;
  // Shows the visual page; called once per retrace tick.
  virtual void present(const pc::PageView& page) = 0;
  // Types what the user has typed since the last call; may press the break.
  virtual void poll(pc::Keyboard& keyboard) = 0;
  // False when nothing but the key script can ever type a key.
  virtual bool has_live_input() const = 0;
  // True once the user has closed the display: the program ends as after Esc.
  virtual bool close_requested() const { return false; }
  // Waits until `deadline`: the one place a run gives its time away. A host
  // that owns the loop (a browser) returns to it here.
  virtual void wait_until(Clock::time_point deadline);
  // What to call should the display go away under the run (its X server
  // ends): from wherever the backend finds out, and it does not return.
  using Lost = std::function<void(const std::string& why)>;
  virtual void on_lost(Lost lost) { (void)lost; }
  // Gives the display back as it was found; safe to call twice.
  virtual void close() = 0;
};

}  // namespace run
