// The screenshot and the PNG recording.
#include "output/sinks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/atomic_file.h"
#include "output/png.h"

namespace output {
namespace {

// Keeps no picture while the run goes on: start only tests the path, and finish makes the file
// from the last page it is handed.
class Screenshot final : public run::Recorder {
 public:
  explicit Screenshot(std::string path) : path_(std::move(path)) {}
  // Found out at the start, not after a session's worth of frames.
  bool start(const run::RunInfo&, std::string& error) override { return can_create(path_, error); }
  bool finish(const PageView& last, uint64_t, run::End, std::string& error) override {
    return write_png(path_, last, error);
  }

 private:
  std::string path_;
};

// Each frame becomes a complete file before the call returns, so finish has nothing left to write.
class PngFrames final : public run::Recorder {
 public:
  explicit PngFrames(std::string dir) : dir_(std::move(dir)) {}
  bool start(const run::RunInfo&, std::string& error) override {
    // A folder that exists already is used as it is. mkdir makes one level only, so a missing
    // parent stops the run here.
    if (mkdir(dir_.c_str(), 0777) != 0 && errno != EEXIST) {
      error = "cannot make " + dir_ + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  bool frame(const PageView& page, uint64_t number, std::string& error) override {
    // Room for the largest number: 7 characters, 20 digits, 4 for .png and the closing zero make
    // 32.
    char name[32];
    // Frame 42 becomes /frame-000042.png. The zeros keep name order the same as frame order up to
    // 999999; larger numbers simply grow longer.
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(number));
    return write_png(dir_ + name, page, error);
  }
  bool finish(const PageView&, uint64_t, run::End, std::string&) override { return true; }

 private:
  std::string dir_;
};

}  // namespace

std::unique_ptr<run::Recorder> make_screenshot(std::string path) {
  return std::make_unique<Screenshot>(std::move(path));
}

std::unique_ptr<run::Recorder> make_png_frames(std::string dir) {
  return std::make_unique<PngFrames>(std::move(dir));
}

}  // namespace output
