// A native run's outputs: files.
#include <unistd.h>

#include "output/gif.h"
#include "output/key_log_file.h"
#include "output/outputs.h"
#include "output/paths.h"
#include "output/png_recorders.h"
#include "output/progress.h"
#include "output/snapshot.h"
#include "output/video.h"
#include "output/wav.h"

namespace output {

std::vector<std::unique_ptr<run::Recorder>> make_outputs(const Asked& asked, std::string& why_not) {
  std::vector<std::unique_ptr<run::Recorder>> out;
  const Look shape{asked.as_shown ? (asked.beam ? Shape::beam : Shape::shown) : Shape::page,
                   asked.beam_afterglow_ms};
  if (!asked.screenshot.empty()) out.push_back(make_screenshot(asked.screenshot, shape));
  if (const auto video = video_format(asked.recording)) {
    // FFmpeg is opened now: where it is missing, nothing runs and nothing is written.
    if (!can_record_video(*video, why_not)) return {};
    out.push_back(make_video(asked.recording, *video,
                             {asked.beam ? Shape::beam : Shape::shown, asked.beam_afterglow_ms}));
  } else if (is_gif_name(asked.recording)) {
    out.push_back(make_gif(asked.recording, shape));
  } else if (!asked.recording.empty()) {
    out.push_back(make_png_frames(asked.recording, shape));
  }
  if (!asked.key_log.empty()) out.push_back(make_key_log(asked.key_log));
  out.push_back(make_snapshots("."));
  if (!asked.wav.empty()) out.push_back(make_wav(asked.wav));
  // A recording no display shows says how far it is, on a terminal.
  if (asked.unwatched && isatty(STDERR_FILENO) == 1 &&
      (!asked.recording.empty() || !asked.wav.empty())) {
    out.push_back(
        make_progress(!asked.recording.empty() ? asked.recording : asked.wav, asked.frames));
  }
  return out;
}

}  // namespace output
