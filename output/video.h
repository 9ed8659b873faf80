// A run as a video with its sound, by FFmpeg's libraries (output/ffmpeg_library.h):
// FILE.mp4 (H.264 and AAC) or FILE.webm (VP9 and Opus). The picture as
// shown (output/as_shown.h, 640 x 480, square pixels), one video frame for
// each shown page, at the run's rate (an unpaced run at 70 Hz), each frame
// at its exact time (the stream's time base is one frame); the sound the
// samples --wav writes for the same run (sound/signal.h: 48 kHz stereo,
// left X, right Y), encoded, starting and ending with the picture.
//
// Written as it goes: an MP4 in fragments (one a second, at each key frame),
// a WebM in clusters of a second, so that a killed run leaves a partial
// file that plays up to about where it was. Into a file made beside its
// target and renamed over it when whole (output/atomic_file.h), or a
// pipe or device as it is (a WebM then has no index, an MP4 is the same).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "output/as_shown.h"
#include "run/recorder.h"

namespace output {

enum class VideoFormat { mp4, webm };

// The video --record writes to `path`, by its extension (.mp4, .webm, in any
// case); nullopt for any other name.
std::optional<VideoFormat> video_format(const std::string& path);

// Whether this machine can record `format`: FFmpeg's libraries load and have
// its encoders. Else false, with the one-line reason (naming the package to
// install) in `why`.
bool can_record_video(VideoFormat format, std::string& why);

// At the run's rate; an unpaced run records at 70 Hz. Only after can_record_video.
std::unique_ptr<run::Recorder> make_video(std::string path, VideoFormat format,
                                          Look look = Shape::shown);

}  // namespace output
