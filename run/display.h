// What a display backend is to the run: an output and an input, as a pair.
// The run opens it, gives it each frame to show (present), asks it what the
// user did since (poll), and gives it back (close). Backends live in
// displays/, a folder each; they convert and deliver, and decide nothing
// about the scope. They never wait and never end the run: what the user did,
// or that the display went away, is in what poll returns, and the run acts on it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/graphics/page.h"
#include "run/beam.h"
#include "run/press.h"

namespace run {

// What the run tells a display it takes.
struct Setup {
  double retrace_hz = 70.0;  // a frame is presented this often; 0: as fast as they come
  // For a backend that learns of its loss inside a library it cannot return
  // into (Xlib's I/O error handler): the run finishes its outputs and the
  // process ends there, with exit 69. Never returns. Every other loss is
  // reported by poll.
  std::function<void(const std::string& why)> lost_now;
  const Beam* beam = nullptr;  // the path of each frame's page, for a display that plays it
};

// What open found.
struct Opened {
  bool ok = false;
  std::string why;         // when not: the reason (a fact; the entry knows what else to try)
  bool live_input = true;  // false: nothing but the key script can ever type a key

  static Opened taken(bool live_input = true) { return {true, {}, live_input}; }
  static Opened refused(std::string why) { return {false, std::move(why), true}; }
};

// The program's front panel after a frame, for a display that shows it
// beside the picture (the page): the gains, the frequency factor, the sweep
// step in degrees and the phase drift a frame in radians.
struct PanelValues {
  float sy = 0, sx = 0, freq = 0;
  int fs = 0;
  float speed = 0;
  friend bool operator==(const PanelValues&, const PanelValues&) = default;
};

// One frame to show.
struct Frame {
  pc::PageView page;        // the visual page
  std::string_view notice;  // empty, or a short line to show for a few seconds (the
                            // file a picture went to, or why it could not be written);
                            // a display without a place for it ignores it
  PanelValues panel{};      // the front panel as the program left it
};

// What the user did since the last poll.
struct Input {
  std::vector<Press> presses;  // in the order typed
  bool closed = false;         // closed the display: the run ends as after Esc, exit 0
  bool picture = false;        // asked for a picture of the screen (F12)
  std::string lost;            // not empty: the display went away under the run, and why
};

class Display {
 public:
  virtual ~Display() = default;
  // Takes the display.
  virtual Opened open(const Setup& setup) = 0;
  // Shows the frame; called once per retrace tick.
  virtual void present(const Frame& frame) = 0;
  // What the user did since the last call.
  virtual Input poll() = 0;
  // Gives the display back as it was found; safe to call twice, and without open.
  virtual void close() = 0;
};

}  // namespace run
