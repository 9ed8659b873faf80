// The window's icon, drawn with coverage-weighted edges.
#include "displays/window/window_icon.h"

#include <algorithm>
#include <cmath>

namespace displays {
namespace {

struct Rgb {
  double r, g, b;
};

constexpr Rgb RIM = {0.62, 0.65, 0.68}, BEZEL = {0.20, 0.22, 0.24}, SCREEN = {0, 0, 0},
              AXES = {0.33, 0.33, 0.33}, TRACE = {0x55 / 255.0, 1.0, 0x55 / 255.0};

Rgb mix(Rgb under, Rgb over, double cover) {
  return {under.r + (over.r - under.r) * cover, under.g + (over.g - under.g) * cover,
          under.b + (over.b - under.b) * cover};
}

// How much of the pixel at distance `d` (negative inside) lies inside an edge.
double inside(double d) { return std::clamp(0.5 - d, 0.0, 1.0); }

// Signed distance from (x, y) to a rounded square centred at `c`, of half side `h`, radius `r`.
double rounded_square(double x, double y, double c, double h, double r) {
  const double qx = std::abs(x - c) - (h - r), qy = std::abs(y - c) - (h - r);
  const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
  return outside + std::min(std::max(qx, qy), 0.0) - r;
}

}  // namespace

std::vector<uint32_t> window_icon(int size) {
  std::vector<uint32_t> icon(static_cast<size_t>(size) * size);
  const double s = size, c = s / 2;
  const double screen_half = s * 0.38, line = std::max(1.0, s / 40);
  // The ellipse: semi-axes a and b, rising to the right by 35 degrees (y grows down).
  const double a = screen_half * 0.80, b = screen_half * 0.38, turn = -35 * M_PI / 180;
  const double cs = std::cos(turn), sn = std::sin(turn);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      const double x = px + 0.5, y = py + 0.5;
      const double outer = rounded_square(x, y, c, c, s / 7);
      const double alpha = inside(outer);
      Rgb colour = mix(RIM, BEZEL, inside(outer + std::max(1.0, s / 32)));
      colour = mix(colour, SCREEN, inside(rounded_square(x, y, c, screen_half, s / 14)));
      const double dx = x - c, dy = y - c;
      if (std::max(std::abs(dx), std::abs(dy)) < screen_half) {
        const double axis = std::min(std::abs(dx), std::abs(dy));
        colour = mix(colour, AXES, inside(axis - line / 2) * 0.9);
        // Distance to the ellipse, to first order: f / |grad f|.
        const double u = (dx * cs + dy * sn) / a, v = (-dx * sn + dy * cs) / b;
        const double f = u * u + v * v - 1;
        const double gu = 2 * u / a, gv = 2 * v / b;
        const double d = std::abs(f) / std::max(std::hypot(gu, gv), 1e-9);
        colour = mix(colour, TRACE, inside(d - line * 0.9));
      }
      auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255)); };
      icon[static_cast<size_t>(py) * size + px] =
          byte(alpha) << 24 | byte(colour.r) << 16 | byte(colour.g) << 8 | byte(colour.b);
    }
  }
  return icon;
}

}  // namespace displays
