// The status line of a long recording.
#include "output/progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "run/status_line.h"

namespace output {
namespace {

using Clock = std::chrono::steady_clock;

// Turns the frame numbers it is handed into a status line, redrawn by the wall clock rather than
// by frame count. start() must come first, since it sets the rate and start time that frame()
// divides by.
class Progress final : public run::Recorder {
 public:
  Progress(std::string what, uint64_t frames) : what_(std::move(what)), limit_(frames) {}

  bool start(const run::RunInfo& run, std::string&) override {
    hz_ = run.retrace_hz > 0 ? run.retrace_hz : 70.0;  // an unpaced run is recorded at 70 Hz
    started_ = Clock::now();
    return true;
  }

  bool frame(const pc::PageView&, uint64_t number, std::string&) override {
    const Clock::time_point now = Clock::now();
    // The first second is skipped, which also keeps `spent` at one or more for the division below.
    if (now - started_ < std::chrono::seconds(1) || now - shown_ < std::chrono::milliseconds(250)) {
      return true;
    }
    shown_ = now;
    const double recorded = static_cast<double>(number) / hz_;
    const double spent = std::chrono::duration<double>(now - started_).count();
    // Stays empty without a limit, so the line then shows the frame number alone.
    char share[32] = "";
    if (limit_ != 0) {
      std::snprintf(share, sizeof share, " of %llu (%.0f%%)",
                    static_cast<unsigned long long>(limit_),
                    std::floor(100.0 * static_cast<double>(number) / static_cast<double>(limit_)));
    }
    char text[256];
    // Frame 4550 at 70 Hz is 65 s of video, shown as 1:05.0; reached after 13 s, it runs at 5.0x.
    // A long `what_` is cut to fit the buffer.
    std::snprintf(text, sizeof text,
                  "ondrivex: recording %s: frame %llu%s, %d:%04.1f, %.1fx real time", what_.c_str(),
                  static_cast<unsigned long long>(number), share, static_cast<int>(recorded / 60),
                  std::fmod(recorded, 60.0), recorded / spent);
    run::show_status(text);
    return true;
  }

  bool finish(const pc::PageView&, uint64_t, run::End, std::string&) override {
    run::clear_status();
    return true;
  }

 private:
  std::string what_;
  uint64_t limit_;
  double hz_ = 70.0;
  Clock::time_point started_, shown_;
};

}  // namespace

std::unique_ptr<run::Recorder> make_progress(std::string what, uint64_t frames) {
  return std::make_unique<Progress>(std::move(what), frames);
}

}  // namespace output
