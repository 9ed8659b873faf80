// The scope state: the whole memory of the simulator, with the initial values
// a run starts from, and its constants. Singles are float; every expression
// over them is evaluated in long double (the x87 extended format) and rounded
// to float only where it is stored.
#pragma once

#include <cstdint>

namespace scope {

// pi/180 and 5 pi/180, each rounded to extended precision.
inline constexpr long double DEG = 0.0174532925199432957692369076848861271344L;
inline constexpr long double DEG5 = 0.0872664625997164788461845384244306356721L;

// Scan codes of the arrow keys.
inline constexpr uint8_t UP = 'H';
inline constexpr uint8_t DOWN = 'P';
inline constexpr uint8_t LEFT = 'K';
inline constexpr uint8_t RIGHT = 'M';
inline constexpr uint8_t ESC = 27;

inline constexpr float GAIN_STEP = 5.0f;
inline constexpr float FREQ_STEP = 1.0f;
inline constexpr float FREQ_FLOOR = 0.0f;
inline constexpr float INITIAL_GAIN = 100.0f;
inline constexpr int16_t INITIAL_FS = 10;
inline constexpr const char* DRIVER_PATH = "";  // the driver is sought in the current directory

struct ScopeState {
  int16_t GD = 9;  // graphics driver requested (VGA); INITGRAPH may change it
  int16_t GM = 1;  // graphics mode requested (VGAMED)
  int16_t MAXX = 639;
  int16_t MAXY = 349;
  int16_t CENTERX = 319;  // screen position of the trace origin
  int16_t CENTERY = 174;
  uint16_t PAGE = 0;  // page drawn in the current frame
  uint8_t CH = 0;     // last character read
  uint8_t CL = 0;     // scan code that followed the last #0

  // The sweep of the frame being drawn.
  float T = 0;     // sweep angle, radians
  float X = 0;     // X channel at T
  float Y = 0;     // Y channel at T
  int16_t I = 0;   // sweep angle, degrees
  int16_t X1 = 0;  // screen point of the current trace point
  int16_t Y1 = 0;

  // The front panel.
  float SX = INITIAL_GAIN;                 // horizontal gain, pixels per unit of X
  float SY = INITIAL_GAIN;                 // vertical gain
  float FREQ = 1.0f;                       // frequency factor of the sweep angle
  float PHASE = 0.0f;                      // phase lead of the Y channel, radians
  float SPEED = static_cast<float>(DEG5);  // phase drift per frame, radians
  int16_t FS = INITIAL_FS;                 // sweep step, degrees
};

}  // namespace scope
