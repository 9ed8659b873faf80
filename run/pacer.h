// The emulated retrace: a page shown with SETVISUALPAGE appears at the next
// tick of a fixed-rate clock (70 Hz, the refresh of the 640 x 350 mode), so
// the figure turns at the same speed on every machine. Rate 0 runs unpaced.
// The pacer only reckons; the display does the waiting.
#pragma once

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

  // The tick to wait for, given the time now; none when unpaced. A run that
  // fell more than a tick behind (a stall, a suspended process) starts
  // counting again from now rather than rushing through the missed ticks.
  std::optional<Clock::time_point> next_tick(Clock::time_point now) {
    if (period_ == Clock::duration::zero()) return std::nullopt;
    if (next_ == Clock::time_point{} || now > next_ + period_) next_ = now;
    const auto tick = next_;
    next_ += period_;
    return tick;
  }

 private:
  Clock::duration period_;
  Clock::time_point next_{};
};

}  // namespace run
