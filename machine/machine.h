// The machine under the program: the graphics layer and keyboard services on
// one display, with the retrace clock, the key script, the frame limit and
// the page sinks (screenshot, recording). It runs the program and is its one
// way out: whatever ends the program, the display is given back and the
// sinks finish before the exit code returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "machine/display.h"
#include "machine/graph.h"
#include "machine/key_log.h"
#include "machine/key_script.h"
#include "machine/keyboard.h"
#include "machine/pacer.h"
#include "machine/page_sink.h"

namespace machine {

struct MachineOptions {
  double fps = 70.0;    // retrace rate; 0 runs unpaced
  KeyScript keys;       // typed one step per frame
  uint64_t frames = 0;  // end after this many frames (exit 0); 0: no limit
  std::vector<std::unique_ptr<PageSink>> sinks;
  std::unique_ptr<KeyLog> key_log;  // the keys read, for a replay
  std::string advice;               // added to the reason when the display cannot be opened
};

// Exit codes of the machine's own, besides the program's 0, 1 and 255.
inline constexpr int EXIT_OUTPUT_FAILED = 74;  // a screenshot or recording could not be written
inline constexpr int EXIT_INTERNAL = 70;

class Machine final : public Monitor {
 public:
  Machine(std::unique_ptr<Display> display, MachineOptions options);
  ~Machine() override;

  // Runs the runtime start-up, then `program`; returns the exit code.
  int run(const std::function<void(Graph&, Keyboard&)>& program, const char* value_of_87);

  int16_t enter(std::string& why) override;
  // One retrace: every frame of every run passes here, in this order.
  void show(const PageView& page) override;
  void leave() override;

 private:
  void wait_for_retrace();
  void present(const PageView& page);
  void record(const PageView& page);
  void end_at_frame_limit();
  void poll_input();
  void type_from_script();
  // READKEY on an empty buffer: a retrace's wait and the user's keys, until one comes.
  void wait_for_key();
  // Finishes the sinks and closes the display, once; false when a sink failed.
  bool give_back();

  std::unique_ptr<Display> display_;
  MachineOptions options_;
  Pacer pacer_;
  KeyScript script_;
  Graph graph_;
  Keyboard keyboard_;
  bool open_ = false;
  uint64_t shown_ = 0;
};

}  // namespace machine
