// The emulated retrace: a page shown with SETVISUALPAGE appears at a tick of
// a fixed-rate clock (70 Hz, the refresh of the 640 x 350 mode), so the figure
// turns at the same speed on every machine, whatever the display's own rate.
// Rate 0 runs unpaced. The pacer only reckons; the loop does the waiting.
#pragma once

#include <time.h>

#include <chrono>
#include <optional>

namespace run {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Pacer(double hz)
      : period_(hz > 0 ? std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(1.0 / hz))
                       : Clock::duration::zero()) {}

  // The clock now, read as Clock::now() reads it, without its path for a
  // failure CLOCK_MONOTONIC never has: that throws a std::system_error, whose
  // message links the C library's printf with floating point into a page
  // that prints none (the page reads the clock this way, 3 KB smaller).
  static Clock::time_point now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec)));
  }

  bool paced() const { return period_ != Clock::duration::zero(); }
  Clock::duration period() const { return period_; }

  // For a loop that waits: the tick to wait for before the next frame, given
  // the time now; none when unpaced. A run that fell more than a tick behind
  // (a stall, a suspended process) starts counting again from now rather
  // than rushing through the missed ticks.
  std::optional<Clock::time_point> next_tick(Clock::time_point now) {
    if (!paced()) return std::nullopt;
    if (next_ == Clock::time_point{} || now > next_ + period_) next_ = now;
    const auto tick = next_;
    next_ += period_;
    return tick;
  }

  // For a loop that is called back at a rate of its own (a browser's
  // animation frames, 30 to 240 a second): whether a frame is due at `now`,
  // taking its tick if so; called until false, a callback runs the ticks
  // that came since the last one: none, one, or several on a display slower
  // than the retrace. The same ticks as next_tick's; a callback that comes
  // more than CALLBACK_STALL late (a hidden page, a stall) starts counting
  // again from now.
  static constexpr auto CALLBACK_STALL = std::chrono::milliseconds(100);
  bool due(Clock::time_point now) {
    if (!paced()) return true;
    if (next_ == Clock::time_point{} || now - next_ > CALLBACK_STALL) next_ = now;
    if (now < next_) return false;
    next_ += period_;
    return true;
  }

 private:
  Clock::duration period_;
  Clock::time_point next_{};
};

}  // namespace run
