// The run that hosts the program: the PC's graphics and keyboard on one
// display, with the retrace clock, the key script, the frame limit and the
// recorders (screenshot, recording, key log, pictures asked for). The host
// owns the loop and the frame: a loop (run/loop.h) waits for each retrace
// tick and calls step(), which polls the display, types the script's token,
// runs one pass of the program's loop and then presents and records the page
// it showed. The program never waits, and nothing of the run's own ends it
// from inside: a closed or lost display and a failed output end the run
// between frames. Whatever ends the program, the display is given back and
// the recorders finish before the exit code is known.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/graphics/graph.h"
#include "pc/keyboard/keyboard.h"
#include "run/beam.h"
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
// loop, one pass of it (false when the loop has ended), and what comes after;
// and where, once started, it centres its trace (the sound's zero; none: (0, 0)).
struct Program {
  std::function<void(pc::Graph&)> start;
  std::function<bool(pc::Graph&, pc::Keyboard&)> frame;
  std::function<void(pc::Graph&)> end;
  std::function<pc::Point()> center;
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
  // One frame, the only way a frame runs: what the user did (poll), the
  // script's token, one pass of the program's loop, then the page it showed
  // presented and recorded; after the last pass, the program's end. False
  // once the run has ended. The caller has waited for the tick (pacer()).
  bool step();
  // The retrace clock the caller waits on before each step.
  Pacer& pacer() { return pacer_; }
  // Ends the run (the recorders finish, the display is given back, the
  // program's own lines are written) and returns the exit code; once.
  int finish();

  // The program's graphics calls, from inside its frame.
  int16_t enter(std::string& why) override;
  // Notes the page shown. Where the run must end in this frame (the frame
  // limit, a streamed script gone bad), it ends it here, before the frame's
  // key read, as the retrace did on the PC.
  void show(const pc::PageView& page) override;
  void leave() override;

 private:
  // Runs a part of the program; a halt or an internal error ends the run.
  void guarded(const std::function<void()>& part);
  // What the user did since the last frame; false when the run ends with it.
  bool take_input();
  // Acts on what the display reported (at the frame, or while a piped
  // script's token is waited for); false when the run ends with it.
  bool act_on(Input input);
  void take_picture(const pc::PageView& page);
  void type_from_script();
  // After the program's pass: the page it showed to the display and the
  // recorders, then the keys it read; false when an output failed.
  bool present_and_record();
  // An output failed (or a streamed key script): says why and ends the run with `code`.
  void fail(const std::string& error, int code = EXIT_OUTPUT_FAILED, End end = End::FAILED);
  // Finishes the recorders and closes the display, once; false when one failed.
  bool give_back();
  // Finishes the recorders once, if they all started; false when one failed.
  bool finish_recorders();
  // The display went away inside its library: the recorders finish and the process ends.
  [[noreturn]] void lost_now(const std::string& why);

  // A key READKEY took (nullopt: the break), told to the recorders once the frame is recorded.
  struct Read {
    uint64_t frame;
    std::optional<pc::Keystroke> key;
  };

  std::unique_ptr<Display> display_;
  HostOptions options_;
  Pacer pacer_;
  KeyScript script_;
  Beam beam_;  // what the graphics tell of the current position, for the sound
  pc::Graph graph_;
  pc::Keyboard keyboard_;
  Program program_;
  bool open_ = false;
  bool live_input_ = true;
  bool running_ = false;
  bool finished_ = false;
  bool presenting_ = false;    // inside the display's present
  bool started_ = false;       // every recorder started: they are finished at the end
  bool start_failed_ = false;  // an output could not be made: the run ends before its first frame
  bool left_failed_ = false;   // giving back at CLOSEGRAPH failed an output
  bool ended_while_waiting_ = false;  // closed or lost while a piped script's token was waited for
  // The waiter's calls in this frame's wait for a piped script's token; the
  // page and a line saying so are shown after about a quarter of a second,
  // and again every second.
  uint64_t waited_ = 0;
  static constexpr uint64_t WAIT_NOTICE_AFTER = 250 / KeyScript::WAITER_MS;
  static constexpr uint64_t WAIT_NOTICE_EVERY = 1000 / KeyScript::WAITER_MS;
  End end_ = End::PROGRAM;
  uint64_t shown_ = 0;                // pages shown, this frame's among them once it showed one
  uint64_t recorded_ = 0;             // pages presented and recorded
  std::optional<pc::PageView> page_;  // the page this frame showed, until presented
  std::optional<std::pair<End, int>> end_at_show_;  // how the run ends at this frame's show
  std::vector<Read> read_;
  std::string notice_;  // for the display with the next frame
  int code_ = 0;
  std::string stdout_text_;
  std::string stderr_text_;
};

}  // namespace run
