// Which names --record takes as a video.
#include <algorithm>
#include <cctype>

#include "output/video.h"

namespace output {

// Matches the lowercased text after the path's last dot against the two extensions.
std::optional<VideoFormat> video_format(const std::string& path) {
  const size_t dot = path.rfind('.');
  // In "runs.mp4/out" the last dot belongs to a directory, so there is no extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  // Through unsigned char, as tolower is undefined for other negative values than EOF.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == "mp4") return VideoFormat::mp4;
  if (ext == "webm") return VideoFormat::webm;
  return std::nullopt;
}

}  // namespace output
