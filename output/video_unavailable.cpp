// A build made without FFmpeg's headers records no video.
#include "output/video.h"

namespace output {

bool can_record_video(VideoFormat, std::string& why) {
  why =
      "this build of ondrivex records no video: it was built without FFmpeg's headers "
      "(libavformat-dev, libavcodec-dev and libavutil-dev)";
  return false;
}

std::unique_ptr<run::Recorder> make_video(std::string, VideoFormat, Look) { return nullptr; }

}  // namespace output
