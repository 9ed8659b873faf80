// The trace as a scope's beam draws it, over the page: a Gaussian spot swept
// at constant speed along each line of the trace's path (each line gets the
// same energy, so a short one is brighter per unit length than a long one
// in the ratio of their lengths; a jump is dark), on a green phosphor whose
// core whitens where it is brightest, with a soft halo around bright parts
// and an afterglow by the real time between pages. The rest of the page (the
// graticule, the caption) is the page scaled, sharp; the trace's own page
// pixels are not drawn under the beam.
//
// One renderer for every picture that shows the beam: the window, the
// terminal's images, the pictures as shown and the browser page. Its
// arithmetic is plain IEEE single and double (no fused multiply-adds, no
// library functions whose last bit differs between C libraries), so the same
// pages give the same bytes on x86-64, arm64 and in WebAssembly.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/graphics/page.h"
#include "pc/graphics/page_walk.h"

namespace light {

// The afterglow's time constant without --phosphor: short, so that the
// figure reads as a moving beam, not a smear.
inline constexpr int DEFAULT_AFTERGLOW_MS = 10;

// The colour the program draws its trace in (LIGHTGREEN), by its index.
inline constexpr uint8_t TRACE_COLOUR = 10;

// e^x, from + - * / alone (the same bits on every target).
double exp_exact(double x);

// The phosphor's colour (0xRRGGBB) for a light (1: the ridge of a line of
// the reference length): green, saturating, its core whitening.
uint32_t beam_colour(double light);

class BeamPicture {
 public:
  // A picture of w x h device pixels (the page stretched to it); the
  // afterglow fades with a time constant of `afterglow_ms` (0: none, each
  // picture is its page's beam alone). `bytes_rgba`: the pixels as the bytes
  // R, G, B, A (a browser canvas's order), not 0xAARRGGBB words.
  // `trace_colour`: the page's colour of the trace, whose pixels the beam
  // replaces.
  BeamPicture(int w, int h, int afterglow_ms, bool bytes_rgba = false,
              uint8_t trace_colour = TRACE_COLOUR);

  // Another size: the picture starts again, dark.
  void resize(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }

  // The page shown with its path, `dt_ms` after the page shown before it.
  void show(const pc::PageView& page, pc::Path path, double dt_ms);

  // The picture: 0xFFRRGGBB (or the bytes R, G, B, 255), row by row.
  const uint32_t* pixels() const { return out_.data(); }
  // What the last show changed (device pixels).
  pc::Rect changed() const { return changed_; }

  // The beam's light at a device pixel, before the halo and the phosphor's
  // colour: 1 is the ridge of a line of the reference length.
  float light(int x, int y) const { return energy_[static_cast<size_t>(y) * w_ + x]; }
  // The spot's standard deviation, in device pixels.
  float sigma() const { return sigma_; }

  // Lines this many page pixels long have a ridge of light 1.
  static constexpr double REFERENCE_LENGTH = 16.0;

 private:
  void splat(float x0, float y0, float x1, float y1, const pc::Rect& clip);
  void bloom(const pc::Rect& lit);
  void redraw_background(const pc::PageView& page);
  pc::Rect inflate(const pc::Rect& r, int by) const;
  uint32_t in_order(uint32_t argb) const;  // a colour in the pixels' order

  int w_ = 0, h_ = 0;
  float keep_tau_ms_;  // the afterglow's time constant
  bool bytes_rgba_;
  uint8_t trace_colour_;
  float px_ = 1, py_ = 1;               // a page pixel, in device pixels
  float sigma_ = 1;                     // the spot, in device pixels
  int reach_ = 1;                       // how far a spot's light reaches, in device pixels
  float reference_ = 1;                 // the ridge's scale: light 1 along a reference line
  int cell_ = 1;                        // the halo's grid cell, in device pixels
  int gw_ = 0, gh_ = 0;                 // the halo's grid
  std::vector<float> energy_;           // the light, with its afterglow
  std::vector<float> now_;              // the light of the page shown now
  std::vector<float> grid_, grid_tmp_;  // the halo
  std::vector<uint32_t> background_;    // the page without its trace, scaled
  std::vector<uint32_t> out_;
  std::vector<uint8_t> masked_;   // the page's pixels without the trace, as last drawn
  std::vector<uint8_t> masking_;  // the same of the page shown now
  bool has_background_ = false;
  pc::Rect lit_{};       // where the light may be other than 0
  pc::Rect composed_{};  // where the last picture holds light
  pc::Rect changed_{};
  std::array<uint32_t, 2048> tone_{};  // light (in 64ths) to colour
};

}  // namespace light
