// The afterglow of a phosphor screen, for the displays that show one (the
// window and the page): on the page's 32-bit pixels (PageToRgba), the page
// itself untouched, so screenshots and recordings stay the exact page.
#pragma once

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "pc/graphics/page.h"

namespace displays {

// The afterglow: each channel of each pixel fades towards black with a time
// constant of `tau_ms`, by the real time between shown pages, so the trail is
// the same at any frame rate; a pixel lit on the page shows at its full colour.
class Phosphor {
 public:
  static constexpr int W = pc::PAGE_WIDTH, H = pc::PAGE_HEIGHT;
  explicit Phosphor(double tau_ms) : tau_ms_(tau_ms), glow_(static_cast<size_t>(W) * H * 3, 0) {}

  // One shown page, `dt_ms` after the last.
  void step(const uint32_t* page, double dt_ms) {
    const float keep = static_cast<float>(std::exp(-std::max(0.0, dt_ms) / tau_ms_));
    out_.resize(static_cast<size_t>(W) * H);
    for (size_t i = 0; i < out_.size(); ++i) {
      float* g = &glow_[i * 3];
      const uint32_t p = page[i];
      const float now[3] = {static_cast<float>((p >> 16) & 0xFF),
                            static_cast<float>((p >> 8) & 0xFF), static_cast<float>(p & 0xFF)};
      uint32_t rgb = 0;
      for (int c = 0; c < 3; ++c) {
        g[c] = std::max(g[c] * keep, now[c]);
        rgb = (rgb << 8) | static_cast<uint32_t>(g[c] + 0.5f);
      }
      out_[i] = 0xFF000000u | rgb;
    }
  }
  // One shown page at `now`, by the real time since the last: the first
  // shows at once. The afterglow clock of every display that has one.
  void show(const uint32_t* page, std::chrono::steady_clock::time_point now) {
    const double dt_ms =
        shown_ ? std::chrono::duration<double, std::milli>(now - last_).count() : 0.0;
    last_ = now;
    shown_ = true;
    step(page, dt_ms);
  }
  const uint32_t* pixels() const { return out_.data(); }

 private:
  double tau_ms_;
  std::vector<float> glow_;  // per pixel and channel, 0 to 255
  std::vector<uint32_t> out_;
  std::chrono::steady_clock::time_point last_{};
  bool shown_ = false;
};

}  // namespace displays
