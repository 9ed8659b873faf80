// Each key read becomes a token typed just before its frame's read, with
// wait:N for the frames between: one token a frame is all a replay needs,
// since the program reads one key a frame. An end without a key read (the
// frame limit, a closed or lost display) becomes the Esc that ends a replay
// in the same frame.
//
// The log is made under a name of its own at the start and renamed over its
// path once every output of the run has started, before the first frame: a
// run that cannot start keeps an earlier log, and from then on the log is
// written in place, a line at a time, so that a killed run leaves a log
// that replays up to its last key.
#include "output/key_log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "output/atomic_file.h"
#include "pc/keyboard/pc_keys.h"

namespace output {
namespace {

class KeyLogFile final : public run::Recorder {
 public:
  explicit KeyLogFile(std::string path) : path_(std::move(path)) {}

  bool start(const run::RunInfo&, std::string& error) override {
    if (!file_.open(path_, error)) return false;
    return line("# ondrivex keys, one read a frame: replay with --keys-file " + path_, error);
  }

  bool begin(std::string& error) override { return file_.place(error); }

  bool key(uint64_t frame, std::optional<pc::Keystroke> key, std::string& error) override {
    return token(frame, key ? pc::keys::token_of(*key) : "ctrl-break", error);
  }

  bool finish(const pc::PageView&, uint64_t frame, run::End end, std::string& error) override {
    if (file_.file() == nullptr) return true;  // failed already, and said so
    const char* why = end == run::End::FRAME_LIMIT ? "the run ended with --frames"
                      : end == run::End::CLOSED    ? "the window was closed"
                      : end == run::End::LOST      ? "the display was lost"
                      : end == run::End::FAILED    ? "an output failed"
                                                   : nullptr;
    if (why != nullptr) {
      // A key read in this frame already: the replay ends in the next one.
      frame = std::max(frame, last_frame_ + 1);
      if (!line(std::string("# ") + why + " after frame " + std::to_string(frame) +
                    "; this esc ends the replay there",
                error) ||
          !token(frame, "esc", error)) {
        return false;
      }
    }
    return file_.commit(error);
  }

 private:
  // A token read in frame `frame` (from 1), after the waits since the last one.
  bool token(uint64_t frame, const std::string& text, std::string& error) {
    const uint64_t waits = frame - last_frame_ - 1;
    last_frame_ = frame;
    return line(waits > 0 ? "wait:" + std::to_string(waits) + " " + text : text, error);
  }
  // Written at once: a killed run keeps what it read, and a log that cannot
  // be written stops the run at once.
  bool line(const std::string& text, std::string& error) {
    if (file_.file() == nullptr) return true;
    errno = 0;
    if (std::fprintf(file_.file(), "%s\n", text.c_str()) < 0 || std::fflush(file_.file()) != 0) {
      error = file_.failure(errno);
      file_.abandon();
      return false;
    }
    return true;
  }

  std::string path_;
  AtomicFile file_;
  uint64_t last_frame_ = 0;
};

}  // namespace

std::unique_ptr<run::Recorder> make_key_log(std::string path) {
  return std::make_unique<KeyLogFile>(std::move(path));
}

}  // namespace output
