// The visual page in the window's pixel format (32-bit 0xAARRGGBB), kept up
// to date by converting only the 8-pixel groups that differ from the page
// converted last time: a frame changes a few thousand pixels of 224,000.
// Only chunks that either page may have drawn in are compared.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/graph.h"

namespace platform {

class PageToRgba {
 public:
  PageToRgba() : rgba_(static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT, 0) {}

  // Brings the picture up to the page; returns the rows that changed as
  // [first, last), empty when nothing did.
  std::pair<int, int> update(const PageView& page) {
    uint32_t lut[16];
    for (int i = 0; i < 16; ++i) lut[i] = 0xFF000000u | (*page.palette)[i];
    if (!valid_ || std::memcmp(lut, lut_, sizeof lut) != 0) {
      std::memcpy(lut_, lut, sizeof lut);
      std::memset(shadow_.data(), 0xFF, shadow_.size());  // no index is 0xFF: every group converts
      shadow_chunks_.fill((ChunkMask{1} << CHUNKS) - 1);
      valid_ = true;
    }
    int first = PAGE_HEIGHT, last = 0;
    constexpr ChunkMask ALL = (ChunkMask{1} << CHUNKS) - 1;
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
      const uint8_t* src = page.pixels + y * PAGE_WIDTH;
      uint8_t* old = shadow_.data() + y * PAGE_WIDTH;
      const ChunkMask now = page.chunks != nullptr ? page.chunks[y] : ALL;
      bool changed = false;
      for (ChunkMask look = now | shadow_chunks_[y]; look != 0; look &= look - 1) {
        const int x0 = std::countr_zero(look) * CHUNK_WIDTH;
        for (int x = x0; x < x0 + CHUNK_WIDTH; x += 8) {
          uint64_t a, b;
          std::memcpy(&a, src + x, 8);
          std::memcpy(&b, old + x, 8);
          if (a == b) continue;
          std::memcpy(old + x, &a, 8);
          uint32_t* dst = rgba_.data() + y * PAGE_WIDTH + x;
          for (int i = 0; i < 8; ++i) dst[i] = lut_[src[x + i] & 15];
          changed = true;
        }
      }
      shadow_chunks_[y] = now;
      if (changed) {
        if (y < first) first = y;
        last = y + 1;
      }
    }
    return first < last ? std::pair{first, last} : std::pair{0, 0};
  }

  const uint32_t* pixels() const { return rgba_.data(); }
  static constexpr int PITCH = PAGE_WIDTH * 4;

 private:
  std::vector<uint32_t> rgba_;
  std::array<uint8_t, PAGE_WIDTH * PAGE_HEIGHT> shadow_{};
  std::array<ChunkMask, PAGE_HEIGHT> shadow_chunks_{};  // the chunks the shadow's page may use
  uint32_t lut_[16] = {};
  bool valid_ = false;
};

}  // namespace platform
