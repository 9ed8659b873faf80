// The frame as a function of the host, and every way out of a run.
#include "run/host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "pc/runtime/runtime.h"
#include "run/break_signals.h"

namespace run {
namespace {

// Thrown by show() where the run ends at this frame's retrace: the one end of
// the run's own that leaves the program's frame by unwinding, since the
// program's key read must not happen.
struct EndAtShow {};

// Writes the run's last words to `f`. A terminal that does not read (a
// stalled link, a paused pane) holds up the end at most 100 ms: it gets
// what it takes in that time, a byte at a time, which a terminal that says
// it can take more always takes at once.
void put_last(const std::string& text, FILE* f) {
  const int fd = fileno(f);
  if (fd < 0 || !isatty(fd)) {
    std::fputs(text.c_str(), f);
    std::fflush(f);
    return;
  }
  std::fflush(f);
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(100);
  for (size_t i = 0; i < text.size();) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    struct pollfd p = {fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left, 0)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (p.revents & POLLOUT) == 0) return;
    const ssize_t n = ::write(fd, text.data() + i, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    ++i;
  }
}

}  // namespace

Host::Host(std::unique_ptr<Display> display, HostOptions options)
    : display_(std::move(display)),
      options_(std::move(options)),
      pacer_(options_.fps),
      script_(std::move(options_.keys)),
      graph_(this, &beam_) {
  // While a piped script's token is waited for, what the user does acts at
  // once: a close or a lost display ends the run, the break or Esc ends the
  // wait (and the program, at this frame's read), other keys typed wait in
  // the buffer. A wait that lasts shows the page with a line saying what
  // it waits for (a FIFO whose writer has not come).
  script_.while_waiting([this] {
    if (!open_) return false;
    Input input = display_->poll();
    bool esc = false;
    for (const Press& p : input.presses) {
      const auto* key = std::get_if<pc::Keystroke>(&p);
      esc = esc || (key != nullptr && key->ch == 27);
    }
    if (!act_on(std::move(input))) {
      ended_while_waiting_ = true;
      return true;
    }
    if (++waited_ % WAIT_NOTICE_EVERY == WAIT_NOTICE_AFTER) {
      display_->present(Frame{graph_.visual(), "waiting for the key script " + script_.name()});
    }
    return esc || keyboard_.break_pressed();
  });
  keyboard_.set_reader([this](const pc::Keystroke* key) {
    if (key == nullptr) end_ = End::BREAK;
    read_.push_back({shown_, key != nullptr ? std::optional(*key) : std::nullopt});
  });
}

Host::~Host() { give_back(); }

void Host::guarded(const std::function<void()>& part) {
  try {
    part();
  } catch (const EndAtShow&) {
    running_ = false;
    end_ = end_at_show_->first;
    code_ = end_at_show_->second;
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
    if (program_.center) beam_.set_center(program_.center());
  });
  if (start_failed_) {
    running_ = false;
    code_ = EXIT_OUTPUT_FAILED;
  }
  return running_;
}

bool Host::step() {
  if (!running_) return false;
  // What the user did and the script's token, for this frame's key read.
  // Before graphics mode is entered there is no display, and the frame ends
  // the program at its first drawing.
  if (open_) {
    if (!take_input()) return running_ = false;
    type_from_script();
    if (ended_while_waiting_) return running_ = false;
  }
  bool more = false;
  guarded([&] { more = program_.frame(graph_, keyboard_); });
  if (!present_and_record()) running_ = false;
  if (running_ && !more) {
    guarded([&] { program_.end(graph_); });
    running_ = false;
  }
  return running_;
}

bool Host::take_input() { return act_on(display_->poll()); }

bool Host::act_on(Input input) {
  if (!input.lost.empty()) {
    end_ = End::LOST;
    code_ = EXIT_DISPLAY_LOST;
    stderr_text_ = "ondrivex: the display was lost: " + input.lost + "\n";
    return false;
  }
  for (const Press& p : input.presses) press(keyboard_, p);
  if (BreakSignals::take()) keyboard_.press_break();
  if (input.closed) {
    end_ = End::CLOSED;
    return false;
  }
  // Of the page on the screen when it was asked for.
  if (input.picture) take_picture(graph_.visual());
  return true;
}

void Host::take_picture(const pc::PageView& page) {
  std::string notice = "no picture: this run has nowhere to write one";
  for (const auto& recorder : options_.recorders) {
    if (recorder->picture(page, notice)) break;
  }
  std::fprintf(stderr, "ondrivex: %s\n", notice.c_str());
  notice_ = std::move(notice);
}

void Host::type_from_script() {
  // The break ends the program at this frame's read: no token is waited for.
  if (script_.streamed() && keyboard_.break_pressed()) return;
  waited_ = 0;
  if (std::string error; !script_.type_next(keyboard_, error)) {
    fail(error, EXIT_BAD_SCRIPT, End::SCRIPT_BAD);
  } else if (script_.streamed() && script_.finished() && !script_.can_end_the_program() &&
             options_.frames == 0 && !live_input_) {
    fail("the key script ended without esc or ctrl-break, and nothing else can end this run",
         EXIT_BAD_SCRIPT, End::SCRIPT_ENDED);
  }
}

void Host::fail(const std::string& error, int code, End end) {
  std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
  // At this frame's retrace, once its page is shown, as the outputs of the
  // frames before it were.
  if (!end_at_show_) end_at_show_ = {end, code};
}

int16_t Host::enter(std::string& why) {
  Opened opened = display_->open(
      Setup{options_.fps, [this](const std::string& reason) { lost_now(reason); }, &beam_});
  if (!opened.ok) {
    why = std::move(opened.why);
    if (!options_.advice.empty()) why += "; " + options_.advice;
    std::fprintf(stderr, "ondrivex: %s\n", why.c_str());
    return pc::GRFILENOTFOUND;
  }
  open_ = true;
  live_input_ = opened.live_input;
  // Every output is checked and made before the first frame; one that
  // cannot be ends the run before it starts (start() returns false), and no
  // recorder is finished, so none replaces an earlier file.
  const RunInfo info{options_.fps, &beam_};
  std::string error;
  bool ok = true;
  for (const auto& recorder : options_.recorders) {
    if (ok && !recorder->start(info, error)) ok = false;
  }
  for (const auto& recorder : options_.recorders) {
    if (ok && !recorder->begin(error)) ok = false;
  }
  if (!ok) {
    std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
    start_failed_ = true;
    end_ = End::FAILED;
    end_at_show_ = {End::FAILED, EXIT_OUTPUT_FAILED};
    return pc::GROK;
  }
  started_ = true;
  return pc::GROK;
}

void Host::show(const pc::PageView& page) {
  ++shown_;
  page_ = page;
  if (options_.frames != 0 && shown_ >= options_.frames && !end_at_show_) {
    end_at_show_ = {End::FRAME_LIMIT, 0};
  }
  if (end_at_show_) throw EndAtShow{};
}

bool Host::present_and_record() {
  if (page_ && started_) {
    const pc::PageView page = *page_;
    page_.reset();
    presenting_ = true;
    display_->present(Frame{page, notice_});
    presenting_ = false;
    notice_.clear();
    recorded_ = shown_;
    // Every output takes the frame, even after one failed in it: they all
    // cover the same frames, as many as the key log's replay shows.
    bool failed = false;
    for (const auto& recorder : options_.recorders) {
      if (std::string error; !recorder->frame(page, shown_, error)) {
        std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
        failed = true;
      }
    }
    if (failed) {
      end_ = End::FAILED;
      code_ = EXIT_OUTPUT_FAILED;
      read_.clear();
      return false;
    }
  }
  for (const Read& r : read_) {
    for (const auto& recorder : options_.recorders) {
      if (std::string error; !recorder->key(r.frame, r.key, error)) {
        std::fprintf(stderr, "ondrivex: %s\n", error.c_str());
        end_ = End::FAILED;
        code_ = EXIT_OUTPUT_FAILED;
        stdout_text_.clear();  // a break not logged: the run ends as the output failed
        stderr_text_.clear();
        read_.clear();
        return false;
      }
    }
  }
  read_.clear();
  return true;
}

void Host::leave() {
  if (!give_back()) left_failed_ = true;
}

int Host::finish() {
  if (finished_) return code_;
  finished_ = true;
  running_ = false;
  if ((!give_back() || left_failed_) && code_ == 0) code_ = EXIT_OUTPUT_FAILED;
  if (!stderr_text_.empty()) put_last(stderr_text_, stderr);
  if (!stdout_text_.empty()) put_last(stdout_text_, stdout);
  return code_;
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

void Host::lost_now(const std::string& why) {
  // Called from inside the display's library, which cannot go on: the
  // recorders finish here, the display is left as it is, and the process
  // ends without returning into that library.
  end_ = End::LOST;
  open_ = false;
  if (presenting_ && started_ && recorded_ < shown_) {  // lost while showing a page: it was shown
    recorded_ = shown_;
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
