// The front panel's settings after a frame, for the page to show (only
// changes reach it): the gains, the frequency factor, the sweep step in
// degrees and the phase drift a frame in radians.
#pragma once

namespace displays {

struct WebSettings {
  float sy, sx, freq;
  int fs;
  float speed;
};
void web_settings(const WebSettings& now);

}  // namespace displays
