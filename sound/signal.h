// The trace as sound: each frame the beam walks the path the frame drew, once,
// at constant speed along its lines, and its two deflections from the point
// the program centres its trace on are the two channels of a stereo signal
// (left X, right Y). The page's full width and height are full scale: left =
// (x - center.x) / 320, right = (center.y - y) / 175, clipped to +-1. Integer arithmetic
// throughout, rounded where it says so, so that the samples are the same on every processor.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/graphics/page.h"

namespace sound {

inline constexpr int RATE = 48000;                       // samples a second, each channel
inline constexpr int FULL_SCALE = 32767;                 // the largest sample
inline constexpr int HALF_WIDTH = pc::PAGE_WIDTH / 2;    // 320 pixels: full scale
inline constexpr int HALF_HEIGHT = pc::PAGE_HEIGHT / 2;  // 175 pixels
// The rate a run without a retrace clock of its own is heard at.
inline constexpr int UNPACED_FPS = 70;

struct Sample {
  int16_t left;   // X
  int16_t right;  // Y
  bool operator==(const Sample&) const = default;
};

// A deflection in pixels (fixed point: 1/256 of a pixel) as a sample of one channel.
int16_t level(int64_t from_center_256, int half_extent);

// The beam on a path around `center`: `count` samples, the first at the start of the first
// line drawn, evenly spaced along the lines drawn (a jump takes no time), the
// last short of the end. A path whose lines all have no length is a spot at
// their point. A path with no line drawn leaves `hold` (the last level) for
// every sample. Appends to `out` and returns the last sample.
Sample walk(pc::Path path, pc::Point center, uint32_t count, Sample hold, std::vector<Sample>& out);

// The signal of a run: one walk a frame, each as long as the frame is
// (RATE / fps samples; the fraction carried so that n frames last exactly
// n / fps seconds to the sample).
class Signal {
 public:
  // The frames' rate; 0 (an unpaced run) is heard at UNPACED_FPS.
  explicit Signal(int fps) : fps_(fps > 0 ? fps : UNPACED_FPS) {}
  // Appends the next frame's samples.
  void frame(pc::Path path, pc::Point center, std::vector<Sample>& out);
  // The samples of the first n frames.
  uint64_t samples_before(uint64_t frames) const {
    return frames * RATE / static_cast<uint64_t>(fps_);
  }

 private:
  int fps_;
  uint64_t frames_ = 0;
  Sample last_{0, 0};
};

}  // namespace sound
