// Pictures asked for during a run.
#include "output/snapshot.h"

#include <sys/stat.h>

#include <cstdio>
#include <system_error>

#include "output/png.h"

namespace output {

// Names a picture by the local second, then tries higher numbers until one is free and writes the
// page there. With `n` 1 the name has no number; 2 gives -02, and 100 gives -100, as the width is
// only a minimum.
std::string snapshot_name(std::time_t when, int n) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string name = std::string("ondrivex-") + stamp;
  if (n > 1) {
    char number[16];
    std::snprintf(number, sizeof number, "-%02d", n);
    name += number;
  }
  return name + ".png";
}

namespace {

class Snapshots final : public run::Recorder {
 public:
  explicit Snapshots(std::string dir) : dir_(std::move(dir)) {}
  bool start(const run::RunInfo&, std::string&) override { return true; }
  bool finish(const pc::PageView&, uint64_t, run::End, std::string&) override { return true; }

  bool picture(const pc::PageView& page, std::string& notice) override {
    // Read once, so the stamp stays the same while `n` counts up.
    const std::time_t now = std::time(nullptr);
    // A name nothing has yet, not even a dangling link.
    std::string name;
    for (int n = 1;; ++n) {
      name = snapshot_name(now, n);
      struct stat st {};
      // Any lstat failure ends the search, a missing folder too; the write then reports what is
      // wrong.
      if (lstat((dir_ + "/" + name).c_str(), &st) != 0) break;
    }
    const std::string path = dir_ == "." ? name : dir_ + "/" + name;
    std::string error;
    // Success and failure both end up in `notice`; returning true either way keeps a failed
    // picture from counting as a failed recorder.
    notice = write_png(path, page, error, Shape::shown) ? "screenshot saved as " + name : error;
    return true;
  }

 private:
  std::string dir_;
};

}  // namespace

std::unique_ptr<run::Recorder> make_snapshots(std::string dir) {
  return std::make_unique<Snapshots>(std::move(dir));
}

}  // namespace output
