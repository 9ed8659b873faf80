// Draws a stereo WAV back as an X-Y scope would: each sample pair a point,
// left the horizontal, right the vertical, full scale the page's width and
// height (the inverse of the sound's scaling), in a 640 x 350 PNG.
//   wav_xy IN.wav OUT.png [FIRST COUNT]   samples FIRST to FIRST+COUNT-1 (default: all)
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/png.h"
#include "pc/graphics/page.h"
#include "scope/main_program.h"
#include "sound/signal.h"

namespace {

int fail(const std::string& why) {
  std::fprintf(stderr, "wav_xy: %s\n", why.c_str());
  return 1;
}

// The pixel a sample of full scale `half` pixels lands on, rounded to nearest.
int pixel(int center, int sample, int half, int sign) {
  const long num = static_cast<long>(sample) * half * sign;
  const long q = num >= 0 ? (num + sound::FULL_SCALE / 2) / sound::FULL_SCALE
                          : -((-num + sound::FULL_SCALE / 2) / sound::FULL_SCALE);
  return center + static_cast<int>(q);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 5) return fail("usage: wav_xy IN.wav OUT.png [FIRST COUNT]");
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  // The program writes the canonical 44-byte header; other writers (ffmpeg's
  // default) put chunks such as LIST before the samples: walk the chunks.
  auto word = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes[at + i];
    return v;
  };
  if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
      std::string(bytes.begin() + 8, bytes.begin() + 12) != "WAVE") {
    return fail(std::string(argv[1]) + " is not a WAV");
  }
  bool stereo16 = false;
  size_t data = 0, data_size = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id(bytes.begin() + at, bytes.begin() + at + 4);
    const size_t size = word(at + 4, 4);
    if (id == "fmt " && size >= 16 && at + 24 <= bytes.size()) {
      stereo16 = word(at + 8, 2) == 1 && word(at + 10, 2) == 2 && word(at + 22, 2) == 16;
    } else if (id == "data") {
      data = at + 8;
      data_size = std::min(size, bytes.size() - data);
      break;
    }
    at += 8 + size + (size & 1);
  }
  if (!stereo16 || data == 0) return fail(std::string(argv[1]) + " is not a 16-bit stereo PCM WAV");
  const size_t total = data_size / 4;
  size_t first = 0, count = total;
  if (argc == 5) {
    first = std::strtoull(argv[3], nullptr, 10);
    count = std::strtoull(argv[4], nullptr, 10);
  }
  if (first > total) first = total;
  if (count > total - first) count = total - first;
  std::vector<uint8_t> pixels(pc::PAGE_BYTES, 0);
  auto value = [&](size_t at) { return static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)); };
  // The sound's zero: where the program centres its trace.
  scope::MainProgramParts program;
  pc::Graph G;
  program.start(G);
  const pc::Point center = program.center();
  for (int x = 0; x < pc::PAGE_WIDTH; x += 2) pixels[pc::pixel_offset(x, center.y)] = 8;
  for (int y = 0; y < pc::PAGE_HEIGHT; y += 2) pixels[pc::pixel_offset(center.x, y)] = 8;
  for (size_t k = first; k < first + count; ++k) {
    const int x = pixel(center.x, value(data + 4 * k), sound::HALF_WIDTH, 1);
    const int y = pixel(center.y, value(data + 4 * k + 2), sound::HALF_HEIGHT, -1);
    if (x >= 0 && x < pc::PAGE_WIDTH && y >= 0 && y < pc::PAGE_HEIGHT) {
      pixels[pc::pixel_offset(x, y)] = 10;  // light green
    }
  }
  const pc::PageView page{pixels.data(), &pc::DEFAULT_PALETTE};
  std::string error;
  if (!output::write_png(argv[2], page, error)) return fail(error);
  std::printf("wav_xy: %zu samples drawn\n", count);
  return 0;
}
