// Running the program on a display, and every way out of it.
#include "machine/machine.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

#include "machine/break_signals.h"
#include "machine/runtime.h"

namespace machine {

void Display::wait_until(Clock::time_point deadline) { std::this_thread::sleep_until(deadline); }

// The pacer and script are built from options_, since the parameter has already been moved from;
// this relies on options_ being declared before them.
Machine::Machine(std::unique_ptr<Display> display, MachineOptions options)
    : display_(std::move(display)),
      options_(std::move(options)),
      pacer_(options_.fps),
      script_(std::move(options_.keys)),
      graph_(this) {
  keyboard_.set_waiter([this](Keyboard&) { wait_for_key(); });
  if (options_.key_log) {
    // A null key stands for the break and is logged as nullopt. shown_ is the number of the last
    // page presented.
    keyboard_.set_reader([this](const Keystroke* key) {
      options_.key_log->read(shown_, key != nullptr ? std::optional(*key) : std::nullopt);
    });
  }
}

Machine::~Machine() { give_back(); }

// A Halt carries the exit code and closing text out of the program; other standard exceptions end
// in EXIT_INTERNAL.
int Machine::run(const std::function<void(Graph&, Keyboard&)>& program, const char* value_of_87) {
  int code = 0;
  std::string text;
  const BreakSignals signals;
  try {
    RUNTIME_STARTUP(value_of_87);
    program(graph_, keyboard_);
  } catch (const Halt& halt) {
    code = halt.code;
    text = halt.stdout_text;
  } catch (const std::exception& e) {
    give_back();
    std::fprintf(stderr, "ondrivex: internal error: %s\n", e.what());
    return EXIT_INTERNAL;
  }
  // A failed output replaces only a zero code, so the program's own error code survives.
  if (!give_back() && code == 0) code = EXIT_OUTPUT_FAILED;
  // Printed after give_back, once the display is closed.
  if (!text.empty()) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  return code;
}

int16_t Machine::enter(std::string& why) {
  if (!display_->open(options_.fps, why)) {
    if (!options_.advice.empty()) why += "; " + options_.advice;
    std::fprintf(stderr, "ondrivex: %s\n", why.c_str());
    return GRFILENOTFOUND;
  }
  // Set before the sinks start, so that a halt below still closes the display through give_back.
  // That also calls finish on sinks whose start failed or was never reached.
  open_ = true;
  for (const auto& sink : options_.sinks) {
    std::string error;
    if (!sink->start(error)) {
      std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
      HALT(EXIT_OUTPUT_FAILED);
    }
  }
  if (std::string error; options_.key_log && !options_.key_log->start(error)) {
    std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
    HALT(EXIT_OUTPUT_FAILED);
  }
  return GROK;
}

// The order matters: the page is recorded before the limit can halt, and no input is polled after
// the last frame. With frames = 3, the third call presents and records page 3, then halts.
void Machine::show(const PageView& page) {
  wait_for_retrace();
  present(page);
  record(page);
  end_at_frame_limit();
  poll_input();
  type_from_script();
}

void Machine::wait_for_retrace() {
  if (const auto tick = pacer_.next_tick(Display::Clock::now())) display_->wait_until(*tick);
}

void Machine::present(const PageView& page) {
  display_->present(page);
  // Counted before record, so the sinks see the first page as number 1.
  ++shown_;
}

void Machine::record(const PageView& page) {
  for (const auto& sink : options_.sinks) {
    std::string error;
    if (!sink->frame(page, shown_, error)) {
      std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
      HALT(EXIT_OUTPUT_FAILED);
    }
  }
}

void Machine::end_at_frame_limit() {
  if (options_.frames != 0 && shown_ >= options_.frames) {
    if (options_.key_log) options_.key_log->ended(shown_, true);
    HALT(0);
  }
}

void Machine::poll_input() {
  display_->poll(keyboard_);
  if (BreakSignals::take()) keyboard_.press_break();
  if (display_->close_requested()) {
    if (options_.key_log) options_.key_log->ended(shown_, false);
    HALT(0);
  }
}

void Machine::type_from_script() { script_.type_next(keyboard_); }

// Neither shows a page nor advances the script, so a key that arrives here is logged under the
// current frame. Without live input it throws, which run turns into EXIT_INTERNAL.
void Machine::wait_for_key() {
  if (!display_->has_live_input()) {
    throw std::logic_error("READKEY would wait forever: nothing can type a key");
  }
  display_->wait_until(Display::Clock::now() + std::chrono::milliseconds(5));
  poll_input();
}

void Machine::leave() {
  if (!give_back()) HALT(EXIT_OUTPUT_FAILED);
}

bool Machine::give_back() {
  if (!open_) return true;
  // Cleared first, so a later call, such as the destructor's, does nothing and returns true.
  open_ = false;
  bool ok = true;
  for (const auto& sink : options_.sinks) {
    std::string error;
    if (!sink->finish(graph_.visual(), error)) {
      std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
      // One failure does not stop the rest: the other sinks and the key log still finish, and the
      // display still closes.
      ok = false;
    }
  }
  if (std::string error; options_.key_log && !options_.key_log->finish(error)) {
    std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
    ok = false;
  }
  display_->close();
  return ok;
}

}  // namespace machine
