// The screenshot and the PNG recording.
#include "output/png_recorders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/atomic_file.h"
#include "output/beam_frames.h"
#include "output/output_lock.h"
#include "output/png.h"

namespace output {
namespace {

class Screenshot final : public run::Recorder {
 public:
  Screenshot(std::string path, Look look)
      : path_(std::move(path)),
        shape_(look.shape),
        beam_(look.shape == Shape::beam ? std::make_unique<BeamFrames>(look.afterglow_ms)
                                        : nullptr) {}
  // Made at the start under a name of its own, not after a session's worth
  // of frames; an earlier file of that name stays until the new one is whole.
  bool start(const run::RunInfo& run, std::string& error) override {
    if (beam_) beam_->start(run);
    return file_.open(path_, error);
  }
  // The beam's afterglow is every page's.
  bool frame(const PageView& page, uint64_t, std::string&) override {
    if (beam_) beam_->step(page);
    return true;
  }
  bool finish(const PageView& last, uint64_t, run::End, std::string& error) override {
    if (!beam_) return write_png(file_, last, error, shape_);
    if (!beam_->stepped()) beam_->step(last);
    return write_png(file_, beam_->picture().pixels(), error);
  }

 private:
  std::string path_;
  Shape shape_;
  std::unique_ptr<BeamFrames> beam_;  // with the beam
  AtomicFile file_;
};

// The first frame file of an earlier recording in `dir`, if any.
std::string earlier_frame(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return "";
  std::string found;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name.starts_with("frame-") && name.ends_with(".png")) {
      found = name;
      break;
    }
  }
  closedir(d);
  return found;
}

class PngFrames final : public run::Recorder {
 public:
  PngFrames(std::string dir, Look look)
      : dir_(std::move(dir)),
        shape_(look.shape),
        beam_(look.shape == Shape::beam ? std::make_unique<BeamFrames>(look.afterglow_ms)
                                        : nullptr) {}
  ~PngFrames() override {
    if (made_ && written_ == 0) rmdir(dir_.c_str());  // a run that never began leaves no folder
  }
  bool start(const run::RunInfo& run, std::string& error) override {
    if (beam_) beam_->start(run);
    struct stat st {};
    if (mkdir(dir_.c_str(), 0777) == 0) {
      made_ = true;
      if (!lock_.take(dir_, error)) return false;
    } else if (errno != EEXIST) {
      error = "cannot make " + dir_ + ": " + std::strerror(errno);
      return false;
    } else if (lstat(dir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      error = "cannot record into " + dir_ +
              (S_ISLNK(st.st_mode) ? ": it is a symbolic link (name the folder itself)"
                                   : ": it is not a folder");
      return false;
    } else if (!lock_.take(dir_, error)) {  // another run records into it now
      return false;
    } else if (const std::string old = earlier_frame(dir_); !old.empty()) {
      // Never mixed with frames of an earlier run, nor written over them.
      error = "cannot record into " + dir_ + ": it holds frames of an earlier recording (" + old +
              "); remove them or name another folder";
      return false;
    } else if (access(dir_.c_str(), W_OK | X_OK) != 0) {
      error = "cannot record into " + dir_ + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  bool frame(const PageView& page, uint64_t number, std::string& error) override {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(number));
    if (beam_) {
      AtomicFile file;
      if (!file.open(dir_ + name, error) || !write_png(file, beam_->step(page).pixels(), error)) {
        return false;
      }
    } else if (!write_png(dir_ + name, page, error, shape_)) {
      return false;
    }
    ++written_;
    return true;
  }
  bool finish(const PageView&, uint64_t, run::End, std::string&) override {
    lock_.release();
    return true;
  }

 private:
  std::string dir_;
  Shape shape_;
  std::unique_ptr<BeamFrames> beam_;  // with the beam
  OutputLock lock_;                   // DIR.lock, beside the folder
  bool made_ = false;
  uint64_t written_ = 0;
};

}  // namespace

std::unique_ptr<run::Recorder> make_screenshot(std::string path, Look look) {
  return std::make_unique<Screenshot>(std::move(path), look);
}

std::unique_ptr<run::Recorder> make_png_frames(std::string dir, Look look) {
  return std::make_unique<PngFrames>(std::move(dir), look);
}

}  // namespace output
