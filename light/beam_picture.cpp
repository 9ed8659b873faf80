// The beam's picture: the spots swept along the path, the afterglow, the
// halo on a coarse grid, and the phosphor's colour over the scaled page.
#include "light/beam_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "light/scaled_page.h"

namespace light {
namespace {

using pc::Rect;

// The spot's profile, e^(-t^2 / 2) for t in standard deviations, and the
// share of a spot's light from -infinity to t (the normal distribution):
// tables in steps of 1/STEPS up to CUT standard deviations, past which the
// spot gives nothing.
constexpr int STEPS = 256;
constexpr int CUT = 4;
constexpr int PROFILE_SIZE = CUT * STEPS + 2;
constexpr int SHARE_SIZE = 2 * CUT * STEPS + 2;
constexpr double SQRT_2PI = 2.5066282746310002;

struct Tables {
  std::array<float, PROFILE_SIZE> profile;
  std::array<float, SHARE_SIZE> share;
};

const Tables& tables() {
  static const Tables t = [] {
    Tables m{};
    for (int i = 0; i < PROFILE_SIZE; ++i) {
      const double s = static_cast<double>(i) / STEPS;
      m.profile[static_cast<size_t>(i)] = static_cast<float>(exp_exact(-0.5 * s * s));
    }
    // The share by the trapezoid rule over a finer step, scaled to end at 1.
    constexpr int FINE = 8;
    std::array<double, SHARE_SIZE> sum{};
    double acc = 0, last = exp_exact(-0.5 * CUT * CUT);
    for (int i = 1; i < SHARE_SIZE; ++i) {
      for (int k = 1; k <= FINE; ++k) {
        const double s =
            -CUT + (static_cast<double>(i - 1) + static_cast<double>(k) / FINE) / STEPS;
        const double here = exp_exact(-0.5 * s * s);
        acc += (last + here) * 0.5;
        last = here;
      }
      sum[static_cast<size_t>(i)] = acc;
    }
    const double total = sum[SHARE_SIZE - 2];  // at +CUT
    for (int i = 0; i < SHARE_SIZE; ++i) {
      m.share[static_cast<size_t>(i)] =
          static_cast<float>(std::min(1.0, sum[static_cast<size_t>(i)] / total));
    }
    return m;
  }();
  return t;
}

float profile(const Tables& t, float s) {  // s >= 0
  const int i = static_cast<int>(s * STEPS + 0.5f);
  return i < PROFILE_SIZE ? t.profile[static_cast<size_t>(i)] : 0.0f;
}

float share(const Tables& t, float s) {
  if (s <= -CUT) return 0.0f;
  if (s >= CUT) return 1.0f;
  const float f = (s + CUT) * STEPS;
  const int i = static_cast<int>(f);
  const float a = t.share[static_cast<size_t>(i)], b = t.share[static_cast<size_t>(i) + 1];
  return a + (b - a) * (f - static_cast<float>(i));
}

Rect unite(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The halo: this much of the blurred light is added to the light.
constexpr float HALO = 1.6f;
constexpr float HALO_CAP = 1.5f;             // light beyond this glows no wider
constexpr int HALO_RADIUS = 2;               // each of the blur's two box passes, in grid cells
constexpr int HALO_REACH = 2 * HALO_RADIUS;  // how far the blur spreads, in grid cells
// Light below this is dark: the afterglow ends there.
constexpr float DARK = 1.0f / 512;
// The tone table: light in steps of 1/TONE_STEPS.
constexpr int TONE_STEPS = 64;

}  // namespace

uint32_t beam_colour(double e) {
  if (e <= 0) return 0;
  const double lit = 1 - exp_exact(-1.6 * e);
  const double hot = e > 1.2 ? 1 - exp_exact(-0.45 * (e - 1.2)) : 0;
  const double white = 0.9 * hot;
  const double green[3] = {0.28, 1.0, 0.36};
  uint32_t rgb = 0;
  for (double g : green) {
    const double c = lit * (g + (1 - g) * white);
    rgb = rgb << 8 | static_cast<uint32_t>(std::min(255.0, c * 255 + 0.5));
  }
  return rgb;
}

namespace {

uint32_t add_rgb(uint32_t a, uint32_t b) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

}  // namespace

double exp_exact(double x) {
  if (x < -700) return 0.0;
  // e^x = (e^(x / 2^16))^(2^16): the series on the small argument, squared 16 times.
  const double y = x / 65536.0;
  double term = 1, sum = 1;
  for (int k = 1; k <= 8; ++k) {
    term = term * y / k;
    sum += term;
  }
  for (int k = 0; k < 16; ++k) sum *= sum;
  return sum;
}

BeamPicture::BeamPicture(int w, int h, int afterglow_ms, bool bytes_rgba, uint8_t trace_colour)
    : keep_tau_ms_(static_cast<float>(afterglow_ms)),
      bytes_rgba_(bytes_rgba),
      trace_colour_(trace_colour) {
  for (int i = 0; i < static_cast<int>(tone_.size()); ++i) {
    tone_[static_cast<size_t>(i)] = in_order(beam_colour(static_cast<double>(i) / TONE_STEPS));
  }
  resize(w, h);
}

void BeamPicture::resize(int w, int h) {
  w_ = std::max(w, 1);
  h_ = std::max(h, 1);
  px_ = static_cast<float>(w_) / pc::PAGE_WIDTH;
  py_ = static_cast<float>(h_) / pc::PAGE_HEIGHT;
  const float s = std::sqrt(px_ * py_);  // a page pixel's mean size
  // The spot's width at half its height is a page pixel, at least a device pixel.
  sigma_ = std::max(1.0f, s) / 2.3548f;
  reach_ = static_cast<int>(std::ceil(sigma_ * CUT)) + 1;
  reference_ = static_cast<float>(REFERENCE_LENGTH);
  cell_ = std::max(1, (w_ + 160) / 320);
  gw_ = (w_ + cell_ - 1) / cell_;
  gh_ = (h_ + cell_ - 1) / cell_;
  const size_t n = static_cast<size_t>(w_) * h_;
  energy_.assign(n, 0.0f);
  now_.assign(n, 0.0f);
  grid_.assign(static_cast<size_t>(gw_) * gh_, 0.0f);
  grid_tmp_.assign(grid_.size(), 0.0f);
  background_.assign(n, 0xFF000000u);
  out_.assign(n, 0xFF000000u);
  has_background_ = false;
  lit_ = composed_ = {};
  changed_ = {0, 0, w_, h_};
}

uint32_t BeamPicture::in_order(uint32_t argb) const {
  if (!bytes_rgba_) return argb;
  return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFF) | (argb & 0xFF) << 16;
}

Rect BeamPicture::inflate(const Rect& r, int by) const {
  if (r.empty()) return r;
  return {std::max(0, r.x0 - by), std::max(0, r.y0 - by), std::min(w_, r.x1 + by),
          std::min(h_, r.y1 + by)};
}

// One line's light into now_: the spot's profile across it times the share
// of the spot's sweep that passed each point along it, scaled so that every
// line has the same energy.
void BeamPicture::splat(float x0, float y0, float x1, float y1, const Rect& clip) {
  const Tables& t = tables();
  const float dx = x1 - x0, dy = y1 - y0;
  const float len = std::sqrt(dx * dx + dy * dy);
  const float inv = 1.0f / sigma_;
  const float reach = static_cast<float>(reach_);
  const float lx = std::min(x0, x1) - reach, hx = std::max(x0, x1) + reach;
  const int top = std::max(clip.y0, static_cast<int>(std::floor(std::min(y0, y1) - reach)));
  const int bottom = std::min(clip.y1, static_cast<int>(std::ceil(std::max(y0, y1) + reach)) + 1);
  const int left = std::max(clip.x0, static_cast<int>(std::floor(lx)));
  const int right = std::min(clip.x1, static_cast<int>(std::ceil(hx)) + 1);
  if (left >= right || top >= bottom) return;
  const float s = std::sqrt(px_ * py_);
  if (len < sigma_ / 16) {  // a spot that stays: all its energy in one place
    const float amp = reference_ * s * inv / static_cast<float>(SQRT_2PI);
    for (int y = top; y < bottom; ++y) {
      const float gy = profile(t, std::fabs(static_cast<float>(y) + 0.5f - y0) * inv);
      if (gy == 0.0f) continue;
      float* const row = &now_[static_cast<size_t>(y) * w_];
      for (int x = left; x < right; ++x) {
        row[x] += amp * gy * profile(t, std::fabs(static_cast<float>(x) + 0.5f - x0) * inv);
      }
    }
    return;
  }
  // The line's length in page pixels: the same figure is as bright at any size.
  const float ex = dx / px_, ey = dy / py_;
  const float amp = reference_ / std::sqrt(ex * ex + ey * ey);
  const float ux = dx / len, uy = dy / len, span = len * inv;
  const float slope = std::fabs(dy) > len * 1e-4f ? dx / dy : 0.0f;
  const float half = std::fabs(dy) > len * 1e-4f ? reach * len / std::fabs(dy) : 0.0f;
  for (int y = top; y < bottom; ++y) {
    const float qy = static_cast<float>(y) + 0.5f - y0;
    float xl = lx, xr = hx;
    if (half > 0.0f) {  // the band across the row
      const float at = x0 + qy * slope;
      xl = std::max(xl, at - half);
      xr = std::min(xr, at + half);
    }
    const int a = std::max(left, static_cast<int>(std::floor(xl)));
    const int b = std::min(right, static_cast<int>(std::ceil(xr)) + 1);
    float* const row = &now_[static_cast<size_t>(y) * w_];
    for (int x = a; x < b; ++x) {
      const float qx = static_cast<float>(x) + 0.5f - x0;
      const float across = std::fabs(qy * ux - qx * uy) * inv;
      if (across >= CUT) continue;
      const float along = (qx * ux + qy * uy) * inv;
      const float passed = share(t, along) - share(t, along - span);
      row[x] += amp * profile(t, across) * passed;
    }
  }
}

void BeamPicture::redraw_background(const pc::PageView& page) {
  masking_.assign(page.pixels, page.pixels + pc::PAGE_BYTES);
  for (uint8_t& p : masking_) {
    if ((p & 15) == trace_colour_) p = 0;
  }
  if (has_background_ && masking_ == masked_) return;
  masked_.swap(masking_);
  const pc::PageView view{masked_.data(), page.palette, nullptr};
  const std::vector<uint32_t> scaled = scaled_page(view, w_, h_);
  for (size_t i = 0; i < scaled.size(); ++i) background_[i] = in_order(0xFF000000u | scaled[i]);
  has_background_ = true;
  composed_ = {0, 0, w_, h_};  // every pixel drawn again
}

// The halo: the light averaged over cells of the grid, blurred by two box
// passes each way.
void BeamPicture::bloom(const Rect& lit) {
  // The cells the halo reaches, and those that the picture's blend reads beyond them.
  constexpr int MARGIN = HALO_REACH + 2;
  const Rect g{std::max(0, lit.x0 / cell_ - MARGIN), std::max(0, lit.y0 / cell_ - MARGIN),
               std::min(gw_, (lit.x1 + cell_ - 1) / cell_ + MARGIN),
               std::min(gh_, (lit.y1 + cell_ - 1) / cell_ + MARGIN)};
  const float scale = 1.0f / static_cast<float>(cell_ * cell_);
  for (int gy = g.y0; gy < g.y1; ++gy) {
    float* const out = &grid_[static_cast<size_t>(gy) * gw_];
    for (int gx = g.x0; gx < g.x1; ++gx) out[gx] = 0.0f;
    const int y1 = std::min(h_, (gy + 1) * cell_);
    for (int y = gy * cell_; y < y1; ++y) {
      const float* const row = &energy_[static_cast<size_t>(y) * w_];
      for (int x = std::max(lit.x0, g.x0 * cell_); x < std::min(lit.x1, g.x1 * cell_); ++x) {
        out[x / cell_] += std::min(row[x], HALO_CAP);
      }
    }
    for (int gx = g.x0; gx < g.x1; ++gx) out[gx] *= scale;
  }
  const float box = 1.0f / (2 * HALO_RADIUS + 1);
  for (int pass = 0; pass < 2; ++pass) {
    for (int gy = g.y0; gy < g.y1; ++gy) {  // across, into grid_tmp_
      const float* const in = &grid_[static_cast<size_t>(gy) * gw_];
      float* const out = &grid_tmp_[static_cast<size_t>(gy) * gw_];
      for (int gx = g.x0; gx < g.x1; ++gx) {
        float sum = 0;
        for (int k = std::max(g.x0, gx - HALO_RADIUS); k <= std::min(g.x1 - 1, gx + HALO_RADIUS);
             ++k) {
          sum += in[k];
        }
        out[gx] = sum * box;
      }
    }
    for (int gy = g.y0; gy < g.y1; ++gy) {  // down, back into grid_
      float* const out = &grid_[static_cast<size_t>(gy) * gw_];
      for (int gx = g.x0; gx < g.x1; ++gx) out[gx] = 0.0f;
      for (int k = std::max(g.y0, gy - HALO_RADIUS); k <= std::min(g.y1 - 1, gy + HALO_RADIUS);
           ++k) {
        const float* const in = &grid_tmp_[static_cast<size_t>(k) * gw_];
        for (int gx = g.x0; gx < g.x1; ++gx) out[gx] += in[gx];
      }
      for (int gx = g.x0; gx < g.x1; ++gx) out[gx] *= box;
    }
  }
}

void BeamPicture::show(const pc::PageView& page, pc::Path path, double dt_ms) {
  redraw_background(page);
  Rect changed = composed_;
  // Where this page's lines fall.
  Rect lines{};
  for (size_t i = 1; i < path.size(); ++i) {
    if (!path[i].drawn) continue;
    for (const pc::PathPoint& p : {path[i - 1], path[i]}) {
      const float x = (static_cast<float>(p.x) + 0.5f) * px_,
                  y = (static_cast<float>(p.y) + 0.5f) * py_;
      const Rect at{static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)),
                    static_cast<int>(std::floor(x)) + 1, static_cast<int>(std::floor(y)) + 1};
      lines = unite(lines, at);
    }
  }
  lines = inflate(lines, reach_ + 1);
  if (!lines.empty()) {
    lines = {std::max(0, lines.x0), std::max(0, lines.y0), std::min(w_, lines.x1),
             std::min(h_, lines.y1)};
  }
  const Rect work = unite(lit_, lines);
  for (int y = work.y0; y < work.y1; ++y) {
    std::fill_n(&now_[static_cast<size_t>(y) * w_ + work.x0], work.x1 - work.x0, 0.0f);
  }
  if (!lines.empty()) {
    for (size_t i = 1; i < path.size(); ++i) {
      if (!path[i].drawn) continue;
      const pc::PathPoint a = path[i - 1], b = path[i];
      splat((static_cast<float>(a.x) + 0.5f) * px_, (static_cast<float>(a.y) + 0.5f) * py_,
            (static_cast<float>(b.x) + 0.5f) * px_, (static_cast<float>(b.y) + 0.5f) * py_, lines);
    }
  }
  // The afterglow: what was lit fades by the time since; what the beam lights now shows at once.
  const float keep =
      keep_tau_ms_ > 0 ? static_cast<float>(exp_exact(-std::max(0.0, dt_ms) / keep_tau_ms_)) : 0.0f;
  Rect lit{w_, h_, 0, 0};
  for (int y = work.y0; y < work.y1; ++y) {
    float* const e = &energy_[static_cast<size_t>(y) * w_];
    const float* const n = &now_[static_cast<size_t>(y) * w_];
    int first = work.x1, last = -1;
    for (int x = work.x0; x < work.x1; ++x) {
      float v = std::max(e[x] * keep, n[x]);
      if (v < DARK) v = 0.0f;
      e[x] = v;
      if (v != 0.0f) {
        first = std::min(first, x);
        last = x;
      }
    }
    if (last >= 0) {
      lit = {std::min(lit.x0, first), std::min(lit.y0, y), std::max(lit.x1, last + 1), y + 1};
    }
  }
  lit_ = lit.empty() ? Rect{} : lit;
  // The picture: the page, and over it the light and its halo where there is any.
  const Rect compose = inflate(lit_, (HALO_REACH + 1) * cell_);
  changed = unite(changed, compose);
  for (int y = changed.y0; y < changed.y1; ++y) {
    const size_t at = static_cast<size_t>(y) * w_;
    std::memcpy(&out_[at + changed.x0], &background_[at + changed.x0],
                static_cast<size_t>(changed.x1 - changed.x0) * 4);
  }
  if (!lit_.empty()) {
    bloom(lit_);
    const float inv_cell = 1.0f / static_cast<float>(cell_);
    for (int y = compose.y0; y < compose.y1; ++y) {
      const float gyf = std::max(0.0f, (static_cast<float>(y) + 0.5f) * inv_cell - 0.5f);
      const int gy0 = std::min(gh_ - 1, static_cast<int>(gyf)), gy1 = std::min(gh_ - 1, gy0 + 1);
      const float wy = gyf - static_cast<float>(gy0);
      const float* const g0 = &grid_[static_cast<size_t>(gy0) * gw_];
      const float* const g1 = &grid_[static_cast<size_t>(gy1) * gw_];
      const float* const e = &energy_[static_cast<size_t>(y) * w_];
      uint32_t* const out = &out_[static_cast<size_t>(y) * w_];
      const uint32_t* const bg = &background_[static_cast<size_t>(y) * w_];
      for (int x = compose.x0; x < compose.x1; ++x) {
        const float gxf = std::max(0.0f, (static_cast<float>(x) + 0.5f) * inv_cell - 0.5f);
        const int gx0 = std::min(gw_ - 1, static_cast<int>(gxf)), gx1 = std::min(gw_ - 1, gx0 + 1);
        const float wx = gxf - static_cast<float>(gx0);
        const float top = g0[gx0] + (g0[gx1] - g0[gx0]) * wx;
        const float bottom = g1[gx0] + (g1[gx1] - g1[gx0]) * wx;
        const float halo = top + (bottom - top) * wy;
        const float light = e[x] + HALO * halo;
        const int i =
            std::min(static_cast<int>(tone_.size()) - 1, static_cast<int>(light * TONE_STEPS));
        if (i > 0) out[x] = add_rgb(bg[x], tone_[static_cast<size_t>(i)]);
      }
    }
  }
  composed_ = compose;
  changed_ = changed;
}

}  // namespace light
