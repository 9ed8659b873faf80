// A GIF into a file of its own name: made beside it and renamed into place
// when whole, or written in place where it is a device, pipe or descriptor.
#include <cstdio>

#include "output/atomic_file.h"
#include "output/gif.h"

namespace output {
namespace {

class AtomicGifFile final : public GifFile {
 public:
  explicit AtomicGifFile(std::string path) : path_(std::move(path)) {}
  bool open(std::string& error) override { return file_.open(path_, error); }
  bool opened() const override { return file_.file() != nullptr; }
  bool write(const uint8_t* data, size_t size) override {
    return std::fwrite(data, 1, size, file_.file()) == size;
  }
  bool put_ahead(uint64_t at, uint8_t byte) override {
    return !file_.seekable() || file_.write_at(at, &byte, 1);
  }
  bool commit(std::string& error) override { return file_.commit(error); }
  void abandon() override { file_.abandon(); }
  std::string failure(int error) const override { return file_.failure(error); }

 private:
  std::string path_;
  AtomicFile file_;
};

}  // namespace

std::unique_ptr<run::Recorder> make_gif(std::string path, Look look) {
  return make_gif(std::make_unique<AtomicGifFile>(std::move(path)), look);
}

}  // namespace output
