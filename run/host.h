// The run that hosts the program: the PC's graphics and keyboard on one
// display, with the retrace clock, the key script, the frame limit and the
// recorders (screenshot, recording, key log, pictures asked for). The host
// owns the loop: the program is run one frame step at a time, by a loop that
// waits for each retrace tick (run/native_loop.h) or by a browser's animation
// callback (displays/web), and never waits itself. Whatever ends the program,
// the display is given back and the recorders finish before the exit code is
// known.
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

// A program in the parts its main loop is made of: what comes before the
// loop, one pass of it (false when the loop has ended), and what comes after.
struct Program {
  std::function<void(pc::Graph&)> start;
  std::function<bool(pc::Graph&, pc::Keyboard&)> frame;
  std::function<void(pc::Graph&)> end;
};

// Exit codes of the run's own, besides the program's 0, 1 and 255.
inline constexpr int EXIT_OUTPUT_FAILED = 74;  // an output could not be written
inline constexpr int EXIT_INTERNAL = 70;
inline constexpr int EXIT_DISPLAY_LOST = 69;  // the display went away during the run
inline constexpr int EXIT_BAD_SCRIPT = 2;     // a streamed key script went bad: a usage error

class Host final : public pc::Monitor {
 public:
  using Clock = Pacer::Clock;
  Host(std::unique_ptr<Display> display, HostOptions options);
  ~Host() override;

  // The runtime's start-up, then the program's; false when the run has
  // already ended (no coprocessor, graphics not entered...).
  bool start(Program program, const char* value_of_87);
  // The frame step, the only way a frame runs: one pass of the program's
  // loop, its retrace (present, record, frame limit, input, script) at
  // SETVISUALPAGE, and after the last pass the program's end. False once the
  // run has ended. The caller has waited for the tick (pacer()).
  bool step();
  // The retrace clock the caller waits on before each step.
  Pacer& pacer() { return pacer_; }
  // Ends the run (the recorders finish, the display is given back, the
  // program's own lines are written) and returns the exit code; once.
  int finish();

  int16_t enter(std::string& why) override;
  // One retrace: every frame of every run passes here, in this order.
  void show(const pc::PageView& page) override;
  void leave() override;

 private:
  // Runs a part of the program; a halt or an internal error ends the run.
  void guarded(const std::function<void()>& part);
  void present(const pc::PageView& page);
  void record(const pc::PageView& page);
  void end_at_frame_limit();
  void poll_input();
  void take_picture(const pc::PageView& page);
  void type_from_script();
  // An output failed (or a streamed key script): says why and ends the run with `code`.
  [[noreturn]] void fail(const std::string& error, int code = EXIT_OUTPUT_FAILED,
                         End end = End::FAILED);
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
  Program program_;
  bool open_ = false;
  bool running_ = false;
  bool finished_ = false;
  bool presenting_ = false;  // inside the display's present
  bool started_ = false;     // every recorder started: they are finished at the end
  End end_ = End::PROGRAM;
  uint64_t shown_ = 0;
  int code_ = 0;
  std::string stdout_text_;
  std::string stderr_text_;
};

}  // namespace run
