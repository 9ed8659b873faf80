// Running the program on a display, and every way out of it.
#include "platform/machine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "platform/png.h"
#include "platform/runtime.h"

namespace platform {

// Runs the program against one display and turns each Halt or standard exception into an exit
// code. As the graphics layer's monitor it opens the display in enter, does the work of one frame
// in show, and closes it in leave. HALT unwinds from any of these to run, and give_back, guarded
// by open_, keeps the closing to one time per opening.
Machine::Machine(std::unique_ptr<Display> display, MachineOptions options)
    : display_(std::move(display)),
      options_(std::move(options)),
      pacer_(options_.fps),
      script_(options_.keys),
      graph_(this) {
  keyboard_.set_waiter([this](Keyboard& keyboard) {
    if (!display_->has_live_input()) {
      throw std::logic_error("READKEY would wait forever: nothing can type a key");
    }
    display_->poll(keyboard);
    // The pause keeps the wait for a key from spinning the processor.
    if (!keyboard.KEYPRESSED()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
}

Machine::~Machine() { give_back(); }

int Machine::run(const std::function<void(Graph&, Keyboard&)>& program, const char* value_of_87) {
  int code = 0;
  std::string text;
  try {
    RUNTIME_STARTUP(value_of_87);
    program(graph_, keyboard_);
  } catch (const Halt& halt) {
    code = halt.code;
    text = halt.stdout_text;
  } catch (const std::exception& e) {
    // The display goes back first, so that the message is not written while it is still held.
    give_back();
    std::fprintf(stderr, "ondrivex: internal error: %s\n", e.what());
    return EXIT_INTERNAL;
  }
  // A failed screenshot changes only a successful exit; a code from the program is kept.
  if (!give_back() && code == 0) code = EXIT_OUTPUT_FAILED;
  if (!text.empty()) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  return code;
}

int16_t Machine::enter(std::string& why) {
  if (!display_->open(why)) {
    std::fprintf(stderr, "ondrivex: %s\n", why.c_str());
    return GRFILENOTFOUND;
  }
  // Set before the directory is made, so that the HALT below still gets the display closed.
  open_ = true;
  if (!options_.record_dir.empty() && mkdir(options_.record_dir.c_str(), 0777) != 0 &&
      errno != EEXIST) {
    std::fprintf(stderr, "ondrivex: cannot make %s: %s\n", options_.record_dir.c_str(),
                 std::strerror(errno));
    HALT(EXIT_OUTPUT_FAILED);
  }
  return GROK;
}

void Machine::show(const PageView& page) {
  pacer_.wait_for_retrace();
  display_->present(page);
  ++shown_;
  if (!options_.record_dir.empty()) {
    char name[32];
    // The longest name just fits: 7 characters, up to 20 digits, 4 for the extension and the
    // terminator make 32.
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(shown_));
    std::string error;
    if (!write_png(options_.record_dir + name, page, error)) {
      std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
      HALT(EXIT_OUTPUT_FAILED);
    }
  }
  // The last frame is already shown and recorded here, but no more keys are polled or typed.
  if (options_.frames != 0 && shown_ >= options_.frames) HALT(0);
  display_->poll(keyboard_);
  if (display_->close_requested()) HALT(0);
  script_.type_next(keyboard_);
}

void Machine::leave() {
  // When run calls give_back again it gets true, so this exit code stands.
  if (!give_back()) HALT(EXIT_OUTPUT_FAILED);
}

bool Machine::give_back() {
  if (!open_) return true;
  // Cleared first, so a later call, from run or the destructor, does nothing and returns true.
  open_ = false;
  std::string error;
  const bool saved =
      options_.screenshot.empty() || write_png(options_.screenshot, graph_.visual(), error);
  display_->close();
  if (!saved) std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
  return saved;
}

}  // namespace platform
