// The beam the sound follows: the path the current position took on each
// page since it was cleared, as the graphics layer tells it, the path of the
// page shown last, and where the program centres its trace. The run keeps
// one for its graphics and hands it to what plays or writes the sound.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/graphics/graph.h"

namespace run {

class Beam final : public pc::PathObserver {
 public:
  // A page's path holds this many points (a sweep of 361 draws 362); a page
  // never cleared stops growing there.
  static constexpr size_t MAX_POINTS = 4096;

  void cleared(uint16_t page) override { sizes_[page] = 0; }
  void moved(uint16_t page, int16_t x, int16_t y) override {
    size_t& n = sizes_[page];
    pc::PathPoint* const path = paths_[page].data();
    if (n > 0 && !path[n - 1].drawn) {
      path[n - 1] = {x, y, false};  // moves in a row are one jump
    } else if (n < MAX_POINTS) {
      path[n++] = {x, y, false};
    }
  }
  void drew(uint16_t page, int16_t x0, int16_t y0, int16_t x1, int16_t y1) override {
    size_t& n = sizes_[page];
    pc::PathPoint* const path = paths_[page].data();
    if (n == 0) path[n++] = {x0, y0, false};  // where the line starts
    if (n < MAX_POINTS) path[n++] = {x1, y1, true};
  }
  void shown(uint16_t page) override { shown_ = path(page); }

  // The path on page n, as it is now.
  pc::Path path(uint16_t n) const { return {paths_[n].data(), sizes_[n]}; }
  // The path of the page shown last, as it was when shown; empty: none shown.
  pc::Path shown() const { return shown_; }
  // Where the program centres its trace: the sound's zero.
  pc::Point center() const { return center_; }
  void set_center(pc::Point c) { center_ = c; }

 private:
  std::array<std::array<pc::PathPoint, MAX_POINTS>, pc::PAGE_COUNT> paths_{};
  std::array<size_t, pc::PAGE_COUNT> sizes_{};
  pc::Path shown_{};
  pc::Point center_{};
};

}  // namespace run
