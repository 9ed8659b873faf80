// The run that hosts the program: the PC's graphics and keyboard on one
// display, with the retrace clock, the key script, the frame limit and the
// recorders (screenshot, recording, key log). It runs the program and is its
// one way out: whatever ends the program, the display is given back and the
// recorders finish before the exit code returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pc/graphics/graph.h"
#include "pc/keyboard/keyboard.h"
#include "run/display.h"
#include "run/key_script.h"
#include "run/pacer.h"
#include "run/recorder.h"

namespace run {

struct HostOptions {
  double fps = 70.0;    // retrace rate; 0 runs unpaced
  KeyScript keys;       // typed one step per frame
  uint64_t frames = 0;  // end after this many frames (exit 0); 0: no limit
  std::vector<std::unique_ptr<Recorder>> recorders;  // started, fed and finished in this order
  std::string advice;  // added to the reason when the display cannot be opened
};

// Exit codes of the run's own, besides the program's 0, 1 and 255.
inline constexpr int EXIT_OUTPUT_FAILED = 74;  // an output could not be written
inline constexpr int EXIT_INTERNAL = 70;
inline constexpr int EXIT_DISPLAY_LOST = 69;
inline constexpr int EXIT_BAD_SCRIPT =
    2;  // a streamed key script went bad: a usage error  // the display went away during the run

class Host final : public pc::Monitor {
 public:
  Host(std::unique_ptr<Display> display, HostOptions options);
  ~Host() override;

  // Runs the runtime start-up, then `program`; returns the exit code.
  int run(const std::function<void(pc::Graph&, pc::Keyboard&)>& program, const char* value_of_87);

  int16_t enter(std::string& why) override;
  // One retrace: every frame of every run passes here, in this order.
  void show(const pc::PageView& page) override;
  void leave() override;

 private:
  void wait_for_retrace();
  void present(const pc::PageView& page);
  void record(const pc::PageView& page);
  void end_at_frame_limit();
  void poll_input();
  void type_from_script();
  // READKEY on an empty buffer: a retrace's wait and the user's keys, until one comes.
  void wait_for_key();
  // An output failed (or a streamed key script): says why and ends the run with `code`.
  [[noreturn]] void fail(const std::string& error, int code = EXIT_OUTPUT_FAILED);
  // Finishes the recorders and closes the display, once; false when one failed.
  bool give_back();
  // Finishes the recorders once, if they all started; false when one failed.
  bool finish_recorders();
  // The display went away under the run: the recorders finish and the process ends.
  [[noreturn]] void lost(const std::string& why);

  std::unique_ptr<Display> display_;
  HostOptions options_;
  Pacer pacer_;
  KeyScript script_;
  pc::Graph graph_;
  pc::Keyboard keyboard_;
  bool open_ = false;
  bool presenting_ = false;  // inside the display's present
  bool started_ = false;     // every recorder started: they are finished at the end
  End end_ = End::PROGRAM;
  uint64_t shown_ = 0;
};

}  // namespace run
