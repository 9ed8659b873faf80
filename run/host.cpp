// Running the program on a display, and every way out of it.
#include "run/host.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <thread>

#include "pc/runtime/runtime.h"
#include "run/break_signals.h"

namespace run {

void Display::wait_until(Clock::time_point deadline) { std::this_thread::sleep_until(deadline); }

Host::Host(std::unique_ptr<Display> display, HostOptions options)
    : display_(std::move(display)),
      options_(std::move(options)),
      pacer_(options_.fps),
      script_(std::move(options_.keys)),
      graph_(this) {
  display_->on_lost([this](const std::string& why) { lost(why); });
  keyboard_.set_waiter([this](pc::Keyboard&) { wait_for_key(); });
  keyboard_.set_reader([this](const pc::Keystroke* key) {
    if (key == nullptr) end_ = End::BREAK;
    for (const auto& recorder : options_.recorders) {
      std::string error;
      if (!recorder->key(shown_, key != nullptr ? std::optional(*key) : std::nullopt, error)) {
        fail(error);
      }
    }
  });
}

Host::~Host() { give_back(); }

int Host::run(const std::function<void(pc::Graph&, pc::Keyboard&)>& program,
              const char* value_of_87) {
  int code = 0;
  std::string text;
  const BreakSignals signals;
  try {
    pc::RUNTIME_STARTUP(value_of_87);
    program(graph_, keyboard_);
  } catch (const pc::Halt& halt) {
    code = halt.code;
    text = halt.stdout_text;
  } catch (const std::exception& e) {
    give_back();
    std::fprintf(stderr, "ondrivex: internal error: %s\n", e.what());
    return EXIT_INTERNAL;
  }
  if (!give_back() && code == 0) code = EXIT_OUTPUT_FAILED;
  if (!text.empty()) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  return code;
}

int16_t Host::enter(std::string& why) {
  if (!display_->open(options_.fps, why)) {
    if (!options_.advice.empty()) why += "; " + options_.advice;
    std::fprintf(stderr, "ondrivex: %s\n", why.c_str());
    return pc::GRFILENOTFOUND;
  }
  open_ = true;
  // Every output is checked and made before the first frame; one that
  // cannot be ends the run before it starts, and no recorder is finished,
  // so none replaces an earlier file.
  const RunInfo info{options_.fps};
  for (const auto& recorder : options_.recorders) {
    if (std::string error; !recorder->start(info, error)) fail(error);
  }
  for (const auto& recorder : options_.recorders) {
    if (std::string error; !recorder->begin(error)) fail(error);
  }
  started_ = true;
  return pc::GROK;
}

void Host::show(const pc::PageView& page) {
  wait_for_retrace();
  present(page);
  record(page);
  end_at_frame_limit();
  poll_input();
  type_from_script();
}

void Host::wait_for_retrace() {
  if (const auto tick = pacer_.next_tick(Display::Clock::now())) display_->wait_until(*tick);
}

void Host::present(const pc::PageView& page) {
  presenting_ = true;
  display_->present(page);
  presenting_ = false;
  ++shown_;
}

void Host::record(const pc::PageView& page) {
  for (const auto& recorder : options_.recorders) {
    if (std::string error; !recorder->frame(page, shown_, error)) fail(error);
  }
}

void Host::end_at_frame_limit() {
  if (options_.frames != 0 && shown_ >= options_.frames) {
    end_ = End::FRAME_LIMIT;
    pc::HALT(0);
  }
}

void Host::poll_input() {
  display_->poll(keyboard_);
  if (BreakSignals::take()) keyboard_.press_break();
  if (display_->close_requested()) {
    end_ = End::CLOSED;
    pc::HALT(0);
  }
}

void Host::type_from_script() {
  // The break ends the program at this frame's read: no token is waited for.
  if (script_.streamed() && keyboard_.break_pressed()) return;
  if (std::string error; !script_.type_next(keyboard_, error)) fail(error, EXIT_BAD_SCRIPT);
  if (script_.streamed() && script_.finished() && !script_.can_end_the_program() &&
      options_.frames == 0 && !display_->has_live_input()) {
    fail("the key script ended without esc or ctrl-break, and nothing else can end this run",
         EXIT_BAD_SCRIPT);
  }
}

void Host::wait_for_key() {
  if (!display_->has_live_input()) {
    throw std::logic_error("READKEY would wait forever: nothing can type a key");
  }
  display_->wait_until(Display::Clock::now() + std::chrono::milliseconds(5));
  poll_input();
}

void Host::leave() {
  if (!give_back()) pc::HALT(EXIT_OUTPUT_FAILED);
}

void Host::fail(const std::string& error, int code) {
  std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
  end_ = End::FAILED;
  pc::HALT(code);
}

bool Host::finish_recorders() {
  bool ok = true;
  if (!started_) return ok;
  started_ = false;
  for (const auto& recorder : options_.recorders) {
    if (std::string error; !recorder->finish(graph_.visual(), shown_, end_, error)) {
      std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
      ok = false;
    }
  }
  return ok;
}

bool Host::give_back() {
  if (!open_) return true;
  open_ = false;
  const bool ok = finish_recorders();
  display_->close();
  return ok;
}

void Host::lost(const std::string& why) {
  // Called from inside the display's library, which cannot go on: the
  // recorders finish here, the display is left as it is, and the process
  // ends without returning into that library.
  end_ = End::LOST;
  open_ = false;
  if (presenting_ && started_) {  // lost while showing a page: it was shown, and is recorded
    ++shown_;
    for (const auto& recorder : options_.recorders) {
      if (std::string error; !recorder->frame(graph_.visual(), shown_, error)) {
        std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
      }
    }
  }
  finish_recorders();
  std::fprintf(stderr, "ondrivex: the display was lost: %s\n", why.c_str());
  std::fflush(nullptr);
  std::_Exit(EXIT_DISPLAY_LOST);
}

}  // namespace run
