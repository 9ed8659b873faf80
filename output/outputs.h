// The run's outputs, from what the command line asked. Natively, its files
// (output/file_outputs.cpp): the screenshot, the recording (a GIF, a video,
// or PNG frames), the key log, the WAV and the pictures asked for with F12. A page
// writes no files: it keeps its key log and its rec button's GIF, whatever
// was asked (output/page_outputs.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "run/recorder.h"

namespace output {

struct Asked {
  std::string screenshot;  // each empty: not asked for
  std::string recording;   // a FILE.gif, or a folder of PNG frames
  std::string key_log;
  std::string wav;
  bool as_shown = false;  // the pictures as shown, not the exact page
  bool beam = false;      // as shown, with the trace as the scope's beam
  int beam_afterglow_ms = 0;
  bool unwatched = false;  // no display shows the run: a long recording says how far it is
  uint64_t frames = 0;     // the run's frame limit, 0 for none
};

// The outputs asked for; none, with `why_not` set, where one cannot be made
// here at all (a video without FFmpeg's libraries).
std::vector<std::unique_ptr<run::Recorder>> make_outputs(const Asked& asked, std::string& why_not);

}  // namespace output
