// What a display backend is to the run: it shows the visual page once a
// retrace, types what the user typed into the keyboard buffer, and gives the
// display back. Backends live in displays/; they convert and deliver, and
// decide nothing about the scope. They never wait: the loop is the host's.
#pragma once

#include <functional>
#include <string>

#include "pc/graphics/page.h"
#include "pc/keyboard/keyboard.h"

namespace run {

class Display {
 public:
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
  virtual bool has_live_input() const { return true; }
  // True once the user has closed the display: the program ends as after Esc.
  virtual bool close_requested() const { return false; }
  // True once after the user asked for a picture of the screen (F12) in a
  // poll: the run writes it, and tells the display with a notice.
  virtual bool take_picture_request() { return false; }
  // A short line for the user to see for a few seconds (the file a picture
  // went to, or why it could not be written); displays without a place for it ignore it.
  virtual void notice(const std::string& text) { (void)text; }
  // What to call should the display go away under the run (its X server
  // ends): from wherever the backend finds out, and it does not return.
  using Lost = std::function<void(const std::string& why)>;
  virtual void on_lost(Lost lost) { (void)lost; }
  // Gives the display back as it was found; safe to call twice.
  virtual void close() = 0;
};

}  // namespace run
