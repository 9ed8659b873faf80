// Each key read becomes a token typed just before its frame's read, with
// wait:N for the frames between: one token a frame is all a replay needs,
// since the program reads one key a frame. An end without a key read (the
// frame limit, a closed window) becomes the Esc that ends a replay in the
// same frame.
#include "output/key_log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/keyboard/pc_keys.h"

namespace output {
namespace {

class KeyLogFile final : public run::Recorder {
 public:
  explicit KeyLogFile(std::string path) : path_(std::move(path)) {}
  ~KeyLogFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }

  bool start(const run::RunInfo&, std::string& error) override {
    file_ = std::fopen(path_.c_str(), "w");
    if (file_ == nullptr) {
      error = "cannot write " + path_ + ": " + std::strerror(errno);
      return false;
    }
    line("# ondrivex keys, one read a frame: replay with --keys-file " + path_);
    return true;
  }

  bool key(uint64_t frame, std::optional<pc::Keystroke> key, std::string&) override {
    token(frame, key ? pc::keys::token_of(*key) : "ctrl-break");
    return true;
  }

  bool finish(const pc::PageView&, uint64_t frame, run::End end, std::string& error) override {
    if (file_ == nullptr) return true;
    if (end == run::End::FRAME_LIMIT || end == run::End::CLOSED) {
      line(end == run::End::FRAME_LIMIT
               ? "# the run ended with --frames " + std::to_string(frame) +
                     "; this esc ends the replay in the same frame"
               : "# the window was closed; this esc ends the replay in the same frame");
      token(frame, "esc");
    }
    const bool ok = ok_ && std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) error = "cannot write " + path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
    return ok;
  }

 private:
  // A token read in frame `frame` (from 1), after the waits since the last one.
  void token(uint64_t frame, const std::string& text) {
    const uint64_t waits = frame - last_frame_ - 1;
    line(waits > 0 ? "wait:" + std::to_string(waits) + " " + text : text);
    last_frame_ = frame;
  }
  // Written at once: a killed run keeps what it read.
  void line(const std::string& text) {
    if (file_ == nullptr) return;
    ok_ = ok_ && std::fprintf(file_, "%s\n", text.c_str()) > 0 && std::fflush(file_) == 0;
  }

  std::string path_;
  FILE* file_ = nullptr;
  uint64_t last_frame_ = 0;
  bool ok_ = true;
};

}  // namespace

std::unique_ptr<run::Recorder> make_key_log(std::string path) {
  return std::make_unique<KeyLogFile>(std::move(path));
}

}  // namespace output
