// The scope state: the whole memory of the simulator, with the initial values
// a run starts from, and its constants. Every expression over Singles is
// evaluated in extended precision (Ext) and rounded to Single only where it is
// stored or passed as a Single.
#pragma once

#include <cstdint>

#include "pc/numbers/ext.h"

namespace scope {

using pc::Ext;
using pc::Single;

// pi/180 (0.017453292519943295) and 5 pi/180 (0.08726646259971647), each
// rounded to extended precision.
inline constexpr Ext DEG = pc::ext_constant(false, -6, 0x8EFA351294E9C8AE);
inline constexpr Ext DEG5 = pc::ext_constant(false, -4, 0xB2B8C2573A243ADA);

// Scan codes of the arrow keys.
inline constexpr uint8_t UP = 'H';
inline constexpr uint8_t DOWN = 'P';
inline constexpr uint8_t LEFT = 'K';
inline constexpr uint8_t RIGHT = 'M';
inline constexpr uint8_t ESC = 27;

inline constexpr Single GAIN_STEP = 5.0f;
inline constexpr Single FREQ_STEP = 1.0f;
inline constexpr Single FREQ_FLOOR = 0.0f;
inline constexpr Single INITIAL_GAIN = 100.0f;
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
  Single T;        // sweep angle, radians
  Single X;        // X channel at T
  Single Y;        // Y channel at T
  int16_t I = 0;   // sweep angle, degrees
  int16_t X1 = 0;  // screen point of the current trace point
  int16_t Y1 = 0;

  // The front panel.
  Single SX = INITIAL_GAIN;  // horizontal gain, pixels per unit of X
  Single SY = INITIAL_GAIN;  // vertical gain
  Single FREQ = 1.0f;        // frequency factor of the sweep angle
  Single PHASE = 0.0f;       // phase lead of the Y channel, radians
  Single SPEED = DEG5;       // phase drift per frame, radians
  int16_t FS = INITIAL_FS;   // sweep step, degrees
};

}  // namespace scope
