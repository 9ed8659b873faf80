// The key log's lines (run/key_log.h) in a file.
//
// The log is made under a name of its own at the start and renamed over its
// path once every output of the run has started, before the first frame: a
// run that cannot start keeps an earlier log, and from then on the log is
// written in place, a whole line at a time, so that a killed run leaves a
// log that replays up to its last key.
#include "output/key_log_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/atomic_file.h"
#include "run/key_log.h"

namespace output {
namespace {

bool is_standard_output(int fd) {
  struct stat a {
  }, b{};
  return fstat(fd, &a) == 0 && fstat(STDOUT_FILENO, &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

class KeyLogFile final : public run::Recorder {
 public:
  explicit KeyLogFile(std::string path) : path_(std::move(path)) {}

  bool start(const run::RunInfo&, std::string& error) override {
    if (!file_.open(path_, error)) return false;
    return line(run::KeyLog::header(path_), error);
  }

  bool begin(std::string& error) override { return file_.place(error); }

  bool key(uint64_t frame, std::optional<pc::Keystroke> key, std::string& error) override {
    if (!line(log_.key(frame, key), error)) return false;
    // The program echoes the break as ^C on its standard output as it ends.
    // Where that is the log's own stream (--log-keys /dev/stdout), the echo
    // finishes a comment begun here, and the log still replays.
    if (!key && file_.file() != nullptr && is_standard_output(file_.descriptor())) {
      return text("# the program's echo of the break: ", error);
    }
    return true;
  }

  bool finish(const pc::PageView&, uint64_t frame, run::End end, std::string& error) override {
    if (file_.file() == nullptr) return true;  // failed already, and said so
    for (const std::string& text : log_.end(frame, end)) {
      if (!line(text, error)) return false;
    }
    return file_.commit(error);
  }

 private:
  // Written at once, a line in one write: a killed run keeps what it read,
  // a log cut by a full disk or a size limit ends at its last whole line
  // (and replays to there), and a log that cannot be written stops the run at once.
  bool line(const std::string& words, std::string& error) { return text(words + "\n", error); }
  bool text(const std::string& words, std::string& error) {
    if (file_.file() == nullptr) return true;
    if (!file_.write_whole(words)) {
      error = file_.failure(errno);
      file_.abandon();
      return false;
    }
    return true;
  }

  std::string path_;
  AtomicFile file_;
  run::KeyLog log_;
};

}  // namespace

std::unique_ptr<run::Recorder> make_key_log(std::string path) {
  return std::make_unique<KeyLogFile>(std::move(path));
}

}  // namespace output
