// The emulated retrace: a page shown with SETVISUALPAGE appears at the next
// tick of a fixed-rate clock (70 Hz, the refresh of the 640 x 350 mode), so
// the figure turns at the same speed on every machine. Rate 0 runs unpaced.
#pragma once

#include <chrono>
#include <thread>

namespace platform {

class Pacer {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Pacer(double hz)
      : period_(hz > 0 ? Clock::duration(std::chrono::duration_cast<Clock::duration>(
                             std::chrono::duration<double>(1.0 / hz)))
                       : Clock::duration::zero()) {}

  // Waits for the next tick. A run that fell more than a tick behind starts
  // counting again from now rather than rushing to catch up.
  void wait_for_retrace() {
    if (period_ == Clock::duration::zero()) return;
    const auto now = Clock::now();
    if (next_ == Clock::time_point{} || now > next_ + period_) next_ = now;
    std::this_thread::sleep_until(next_);
    next_ += period_;
  }

 private:
  Clock::duration period_;
  Clock::time_point next_{};
};

}  // namespace platform
