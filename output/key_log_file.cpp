// The key log's lines (run/key_log.h), each written to the file as it comes.
#include "output/key_log_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "run/key_log.h"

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
    line(run::KeyLog::header(path_));
    return true;
  }

  bool key(uint64_t frame, std::optional<pc::Keystroke> key, std::string&) override {
    line(log_.key(frame, key));
    return true;
  }

  bool finish(const pc::PageView&, uint64_t frame, run::End end, std::string& error) override {
    if (file_ == nullptr) return true;
    for (const std::string& text : log_.end(frame, end)) line(text);
    const bool ok = ok_ && std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok) error = "cannot write " + path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
    return ok;
  }

 private:
  // Written at once: a killed run keeps what it read.
  void line(const std::string& text) {
    if (file_ == nullptr) return;
    ok_ = ok_ && std::fprintf(file_, "%s\n", text.c_str()) > 0 && std::fflush(file_) == 0;
  }

  std::string path_;
  FILE* file_ = nullptr;
  run::KeyLog log_;
  bool ok_ = true;
};

}  // namespace

std::unique_ptr<run::Recorder> make_key_log(std::string path) {
  return std::make_unique<KeyLogFile>(std::move(path));
}

}  // namespace output
