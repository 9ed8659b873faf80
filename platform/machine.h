// The machine under the program: the graphics layer and keyboard services on
// one display backend, with the retrace clock, the key script, the frame limit
// and the screenshots. It runs the program and is its one way out: whatever
// ends the program, the display is given back before the exit code returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/graph.h"
#include "platform/key_script.h"
#include "platform/keyboard.h"
#include "platform/pacer.h"

namespace platform {

struct MachineOptions {
  double fps = 70.0;             // retrace rate; 0 runs unpaced
  std::vector<ScriptStep> keys;  // typed one step per frame
  uint64_t frames = 0;           // end after this many frames (exit 0); 0: no limit
  std::string screenshot;        // the visual page at the end, as PNG
  std::string record_dir;        // every shown frame as a numbered PNG
};

// Exit codes of the platform's own, besides the program's 0, 1 and 255.
inline constexpr int EXIT_OUTPUT_FAILED = 74;  // a screenshot or recording could not be written
inline constexpr int EXIT_INTERNAL = 70;

class Machine final : public Monitor {
 public:
  Machine(std::unique_ptr<Display> display, MachineOptions options);
  ~Machine() override;

  // Runs the runtime start-up, then `program`; returns the exit code.
  int run(const std::function<void(Graph&, Keyboard&)>& program, const char* value_of_87);

  int16_t enter(std::string& why) override;
  void show(const PageView& page) override;
  void leave() override;

 private:
  // Writes the screenshot and closes the display, once; false when the screenshot failed.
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

}  // namespace platform
