// The beam's walk along any path (16-bit points anywhere, moves and lines in
// any order, up to a page's 4096 points) around any centre for any count: exactly `count`
// samples, each within full scale, no overflow (the sanitizers watch), and
// the same samples twice; a spot's walk is one sample repeated.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sound/signal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  // The count: up to a frame of a 1 Hz run.
  const uint32_t count = (static_cast<uint32_t>(data[0]) << 8 | data[1]) % (sound::RATE + 1);
  pc::Point center;
  std::memcpy(&center.x, data + 2, 2);
  std::memcpy(&center.y, data + 4, 2);
  std::vector<pc::PathPoint> path;
  for (size_t at = 6; at + 5 <= size && path.size() < 4096; at += 5) {
    int16_t x, y;
    std::memcpy(&x, data + at, 2);
    std::memcpy(&y, data + at + 2, 2);
    path.push_back({x, y, (data[at + 4] & 1) != 0});
  }
  std::vector<sound::Sample> a, b;
  const sound::Sample hold{123, -456};
  const sound::Sample last = sound::walk(path, center, count, hold, a);
  sound::walk(path, center, count, hold, b);
  if (a.size() != count || a != b) std::abort();
  if (count > 0 && !(last == a.back())) std::abort();
  if (count == 0 && !(last == hold)) std::abort();
  for (const sound::Sample& s : a) {
    if (s.left < -sound::FULL_SCALE || s.right < -sound::FULL_SCALE) std::abort();  // -32768
  }
  return 0;
}
