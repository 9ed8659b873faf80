// The program's frame step on a display, and every way out of it.
#include "run/host.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "pc/runtime/runtime.h"
#include "run/break_signals.h"

namespace run {

Host::Host(std::unique_ptr<Display> display, HostOptions options)
    : display_(std::move(display)),
      options_(std::move(options)),
      pacer_(options_.fps),
      script_(std::move(options_.keys)),
      graph_(this) {
  display_->on_lost([this](const std::string& why) { lost(why); });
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

void Host::guarded(const std::function<void()>& part) {
  try {
    part();
  } catch (const pc::Halt& halt) {
    running_ = false;
    code_ = halt.code;
    stdout_text_ = halt.stdout_text;
    stderr_text_ = halt.stderr_text;
  } catch (const std::exception& e) {
    running_ = false;
    code_ = EXIT_INTERNAL;
    stderr_text_ = std::string("ondrivex: internal error: ") + e.what() + "\n";
  }
}

bool Host::start(Program program, const char* value_of_87) {
  program_ = std::move(program);
  running_ = true;
  guarded([&] {
    pc::RUNTIME_STARTUP(value_of_87);
    program_.start(graph_);
  });
  return running_;
}

bool Host::step() {
  if (!running_) return false;
  guarded([&] {
    if (!program_.frame(graph_, keyboard_)) {
      program_.end(graph_);
      running_ = false;
    }
  });
  return running_;
}

int Host::finish() {
  if (finished_) return code_;
  finished_ = true;
  running_ = false;
  if (!give_back() && code_ == 0) code_ = EXIT_OUTPUT_FAILED;
  if (!stderr_text_.empty()) std::fputs(stderr_text_.c_str(), stderr);
  if (!stdout_text_.empty()) {
    std::fputs(stdout_text_.c_str(), stdout);
    std::fflush(stdout);
  }
  return code_;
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
  present(page);
  record(page);
  end_at_frame_limit();
  poll_input();
  take_picture(page);
  type_from_script();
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

void Host::take_picture(const pc::PageView& page) {
  if (!display_->take_picture_request()) return;
  std::string notice = "no picture: this run has nowhere to write one";
  for (const auto& recorder : options_.recorders) {
    if (recorder->picture(page, notice)) break;
  }
  std::fprintf(stderr, "ondrivex: %s\n", notice.c_str());
  display_->notice(notice);
}

void Host::type_from_script() {
  // The break ends the program at this frame's read: no token is waited for.
  if (script_.streamed() && keyboard_.break_pressed()) return;
  if (std::string error; !script_.type_next(keyboard_, error)) {
    fail(error, EXIT_BAD_SCRIPT, End::SCRIPT_BAD);
  }
  if (script_.streamed() && script_.finished() && !script_.can_end_the_program() &&
      options_.frames == 0 && !display_->has_live_input()) {
    fail("the key script ended without esc or ctrl-break, and nothing else can end this run",
         EXIT_BAD_SCRIPT, End::SCRIPT_ENDED);
  }
}

void Host::leave() {
  if (!give_back()) pc::HALT(EXIT_OUTPUT_FAILED);
}

void Host::fail(const std::string& error, int code, End end) {
  std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
  end_ = end;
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
