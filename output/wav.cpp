// The WAV file of a run, written as the run goes.
#include "output/wav.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "output/atomic_file.h"
#include "sound/signal.h"

namespace output {
namespace {

constexpr uint32_t HEADER_BYTES = 44;
constexpr uint32_t FRAME_BYTES = 4;  // a stereo pair of 16-bit samples

void put16(uint8_t*& p, uint32_t v) {
  *p++ = static_cast<uint8_t>(v);
  *p++ = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t*& p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p, v >> 16);
}

// The sizes of the streaming form, which players read to the end of the data.
constexpr uint32_t UNKNOWN_SIZE = 0xFFFFFFFF;

// The sizes of the header: the RIFF chunk's at offset 4, the data's at 40.
std::array<uint8_t, 4> size32(uint32_t v) {
  std::array<uint8_t, 4> b{};
  uint8_t* p = b.data();
  put32(p, v);
  return b;
}

// The canonical 44-byte header of PCM data of `data_bytes` (the streaming
// form's UNKNOWN_SIZE in both sizes).
std::array<uint8_t, HEADER_BYTES> header(uint32_t data_bytes) {
  std::array<uint8_t, HEADER_BYTES> h{};
  uint8_t* p = h.data();
  std::memcpy(p, "RIFF", 4), p += 4;
  put32(p, data_bytes == UNKNOWN_SIZE ? UNKNOWN_SIZE : 36 + data_bytes);
  std::memcpy(p, "WAVEfmt ", 8), p += 8;
  put32(p, 16);  // the format chunk's size
  put16(p, 1);   // PCM
  put16(p, 2);   // channels
  put32(p, sound::RATE);
  put32(p, sound::RATE * FRAME_BYTES);  // bytes a second
  put16(p, FRAME_BYTES);
  put16(p, 16);  // bits a sample
  std::memcpy(p, "data", 4), p += 4;
  put32(p, data_bytes);
  return h;
}

class Wav final : public run::Recorder {
 public:
  Wav(std::string path, uint64_t max_samples)
      : path_(std::move(path)), max_bytes_(max_samples * FRAME_BYTES), signal_(0) {}

  bool start(const run::RunInfo& run, std::string& error) override {
    signal_ = sound::Signal(static_cast<int>(std::lround(run.retrace_hz)));
    beam_ = run.beam;
    if (!file_.open(path_, error)) return false;
    // Where it cannot seek (a pipe, a FIFO), the streaming form: the sizes
    // say "to the end", as sox and ffmpeg write them.
    const auto h = header(file_.seekable() ? 0 : UNKNOWN_SIZE);
    if (std::fwrite(h.data(), 1, h.size(), file_.file()) != h.size()) return fail(error);
    return true;
  }

  bool frame(const pc::PageView&, uint64_t, std::string& error) override {
    if (file_.file() == nullptr) return true;  // already ended at the size limit
    samples_.clear();
    // Without the run's beam, the frame's time in silence.
    if (beam_ != nullptr) {
      signal_.frame(beam_->shown(), beam_->center(), samples_);
    } else {
      signal_.frame({}, {}, samples_);
    }
    if (data_bytes_ + samples_.size() * FRAME_BYTES > max_bytes_) {
      error = "cannot write " + path_ + ": a WAV file holds at most " +
              duration(max_bytes_ / FRAME_BYTES) + " of sound; it ends there";
      if (std::string why; !finish_file(why)) error += "; " + why;
      return false;
    }
    bytes_.resize(samples_.size() * FRAME_BYTES);
    uint8_t* p = bytes_.data();
    for (const sound::Sample& s : samples_) {
      put16(p, static_cast<uint16_t>(s.left));
      put16(p, static_cast<uint16_t>(s.right));
    }
    if (std::fwrite(bytes_.data(), 1, bytes_.size(), file_.file()) != bytes_.size()) {
      return fail(error);
    }
    data_bytes_ += bytes_.size();
    // The sizes kept current for every second of sound, so that a killed
    // run leaves a WAV that plays up to about where it was.
    if (file_.seekable() && data_bytes_ - sized_bytes_ >= uint64_t{sound::RATE} * FRAME_BYTES) {
      if (!put_sizes()) return fail(error);
    }
    return true;
  }

  bool finish(const pc::PageView&, uint64_t, run::End, std::string& error) override {
    if (file_.file() == nullptr) return true;
    return finish_file(error);
  }

 private:
  // The sizes of the data written so far into the header.
  bool put_sizes() {
    const auto riff = size32(static_cast<uint32_t>(36 + data_bytes_));
    const auto data = size32(static_cast<uint32_t>(data_bytes_));
    if (!file_.write_at(4, riff.data(), riff.size()) ||
        !file_.write_at(40, data.data(), data.size())) {
      return false;
    }
    sized_bytes_ = data_bytes_;
    return true;
  }

  // The sizes into the header, and the file into place.
  bool finish_file(std::string& error) {
    if (file_.seekable() && !put_sizes()) return fail(error);
    return file_.commit(error);
  }

  bool fail(std::string& error) {
    error = file_.failure(errno);
    file_.abandon();
    return false;
  }

  // "372 minutes", or "0.0417 seconds" for less than a minute.
  static std::string duration(uint64_t samples) {
    if (samples >= uint64_t{60} * sound::RATE) {
      return std::to_string(samples / sound::RATE / 60) + " minutes";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g seconds", static_cast<double>(samples) / sound::RATE);
    return text;
  }

  std::string path_;
  uint64_t max_bytes_;
  sound::Signal signal_;
  const run::Beam* beam_ = nullptr;  // the run's, from the start
  AtomicFile file_;
  uint64_t data_bytes_ = 0;
  uint64_t sized_bytes_ = 0;  // the data the header's sizes count
  std::vector<sound::Sample> samples_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<run::Recorder> make_wav(std::string path, uint64_t max_samples) {
  return std::make_unique<Wav>(std::move(path), std::min(max_samples, WAV_MAX_SAMPLES));
}

}  // namespace output
