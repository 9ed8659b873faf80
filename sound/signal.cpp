// The beam's walk along a frame's path.
#include "sound/signal.h"

#include <algorithm>

namespace sound {
namespace {

// num / den rounded to nearest, halves away from zero; den > 0.
int64_t div_round(int64_t num, int64_t den) {
  return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// The largest r with r * r <= v.
uint64_t isqrt(uint64_t v) {
  uint64_t r = 0;
  for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
    if (v >= r + bit) {
      v -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
  }
  return r;
}

constexpr int64_t SUB = 256;  // fixed point: 1/256 of a pixel

// A line's length in 1/256 pixels, rounded down.
int64_t length(const pc::PathPoint& a, const pc::PathPoint& b) {
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  return static_cast<int64_t>(isqrt(static_cast<uint64_t>(dx * dx + dy * dy) * SUB * SUB));
}

Sample at(pc::Point center, int64_t x256, int64_t y256) {
  return {level(x256 - center.x * SUB, HALF_WIDTH), level(center.y * SUB - y256, HALF_HEIGHT)};
}

}  // namespace

int16_t level(int64_t from_center_256, int half_extent) {
  const int64_t v = div_round(from_center_256 * FULL_SCALE, int64_t{half_extent} * SUB);
  return static_cast<int16_t>(std::clamp<int64_t>(v, -FULL_SCALE, FULL_SCALE));
}

Sample walk(pc::Path path, pc::Point center, uint32_t count, Sample hold,
            std::vector<Sample>& out) {
  int64_t total = 0;
  const pc::PathPoint* spot = nullptr;  // the last point a line was drawn to
  for (size_t k = 1; k < path.size(); ++k) {
    if (!path[k].drawn) continue;
    total += length(path[k - 1], path[k]);
    spot = &path[k];
  }
  if (spot == nullptr || total == 0) {
    const Sample s = spot == nullptr ? hold : at(center, spot->x * SUB, spot->y * SUB);
    out.insert(out.end(), count, s);
    return count > 0 ? s : hold;
  }
  Sample s = hold;
  size_t k = 0;       // the line being walked ends at path[k]
  int64_t start = 0;  // the distance walked where it starts
  int64_t len = 0;    // its length
  for (uint32_t j = 0; j < count; ++j) {
    const int64_t d = static_cast<int64_t>(j) * total / count;  // rounded down
    while (k == 0 || d >= start + len) {
      start += len;
      len = 0;
      ++k;
      if (path[k].drawn) len = length(path[k - 1], path[k]);
    }
    const pc::PathPoint& a = path[k - 1];
    const pc::PathPoint& b = path[k];
    const int64_t t = d - start;  // 0 <= t < len
    s = at(center, a.x * SUB + div_round((b.x - a.x) * SUB * t, len),
           a.y * SUB + div_round((b.y - a.y) * SUB * t, len));
    out.push_back(s);
  }
  return s;
}

void Signal::frame(pc::Path path, pc::Point center, std::vector<Sample>& out) {
  const uint64_t count = samples_before(frames_ + 1) - samples_before(frames_);
  last_ = walk(path, center, static_cast<uint32_t>(count), last_, out);
  ++frames_;
}

}  // namespace sound
