// The pictures of a run with the beam: every shown page steps the beam's
// picture (light/beam_picture.h) by the run's clock, one retrace a page (an
// unpaced run by the 70 Hz it would have had), so that its afterglow is the
// same in every output and at any speed the run went.
#pragma once

#include "light/beam_picture.h"
#include "output/as_shown.h"
#include "run/recorder.h"

namespace output {

class BeamFrames {
 public:
  explicit BeamFrames(int afterglow_ms) : picture_(SHOWN_WIDTH, SHOWN_HEIGHT, afterglow_ms) {}
  void start(const run::RunInfo& run) {
    beam_ = run.beam;
    frame_ms_ = 1000.0 / (run.retrace_hz > 0 ? run.retrace_hz : 70.0);
  }
  // The page shown now, with the path the run's beam kept of it.
  const light::BeamPicture& step(const pc::PageView& page) {
    picture_.show(page, beam_ != nullptr ? beam_->shown() : pc::Path{}, steps_ > 0 ? frame_ms_ : 0);
    ++steps_;
    return picture_;
  }
  bool stepped() const { return steps_ > 0; }
  const light::BeamPicture& picture() const { return picture_; }

 private:
  light::BeamPicture picture_;
  const run::Beam* beam_ = nullptr;
  double frame_ms_ = 1000.0 / 70;
  uint64_t steps_ = 0;
};

}  // namespace output
