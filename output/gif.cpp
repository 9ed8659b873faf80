// The animated GIF of a run, made by our encoder as the run goes, into a
// file or any byte sink.
#include "output/gif.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "output/atomic_file.h"
#include "output/gif_encoder.h"

namespace output {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;
using pc::PageView;

constexpr int MIN_DELAY_CS = 2;  // browsers show a shorter delay as 10 cs

class Gif final : public run::Recorder {
 public:
  // Into the file at `path`, whole or not at all.
  explicit Gif(std::string path) : path_(std::move(path)) {}
  // Into `sink`, chunk by chunk, named `name` in messages.
  Gif(ByteSink sink, std::string name) : path_(std::move(name)), sink_(std::move(sink)) {}

  bool start(const run::RunInfo& run, std::string& error) override {
    hz_ = run.retrace_hz > 0 ? run.retrace_hz : 70.0;  // unpaced: the 70 Hz it would have had
    if (!sink_) {
      if (!file_.open(path_, error)) return false;
      sink_ = [this](const uint8_t* data, size_t size) {
        return std::fwrite(data, 1, size, file_.file()) == size;
      };
    }
    gif_.emplace(sink_);
    GifEncoder::Palette palette;
    std::copy(std::begin(pc::DEFAULT_PALETTE), std::end(pc::DEFAULT_PALETTE), palette.begin());
    if (!gif_->begin(PAGE_WIDTH, PAGE_HEIGHT, palette)) return fail(error);
    shown_.assign(static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT, 0xFF);  // nothing shown yet
    pending_.assign(shown_.size(), 0);
    return true;
  }

  // Frame n starts at (n - 1) / hz seconds. It is kept when it starts at
  // least 2 cs after the last kept one, and written once the next kept one
  // is known, with the delay that keeps the total on time.
  bool frame(const PageView& page, uint64_t number, std::string& error) override {
    last_ = number;
    if (has_pending_ && static_cast<double>(number - pending_number_) * 100 < MIN_DELAY_CS * hz_) {
      return true;
    }
    // Frame n starts at (n - 1) / hz: the pending frame is shown until then.
    if (has_pending_ && !write_pending(static_cast<double>(number - 1) / hz_, error)) return false;
    copy(page, pending_);
    pending_number_ = number;
    has_pending_ = true;
    return true;
  }

  bool finish(const PageView& last, uint64_t, run::End, std::string& error) override {
    if (!gif_) return true;
    if (has_pending_) {
      // The last shown page is always the last frame: when it came too soon
      // after the last kept one, it takes that one's place.
      if (last_ != pending_number_) copy(last, pending_);
      if (!write_pending(static_cast<double>(last_) / hz_, error)) return false;
    }
    const bool ended = gif_->end();
    gif_.reset();
    if (!ended) return fail(error);
    return file_.file() == nullptr || file_.commit(error);
  }

 private:
  // The page row by row, a strip's chunk at a time.
  static void copy(const PageView& page, std::vector<uint8_t>& out) {
    out.resize(static_cast<size_t>(PAGE_WIDTH) * PAGE_HEIGHT);
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
      for (int x = 0; x < PAGE_WIDTH; x += pc::STRIP_WIDTH) {
        std::memcpy(&out[static_cast<size_t>(y) * PAGE_WIDTH + x],
                    page.pixels + pc::pixel_offset(x, y), pc::STRIP_WIDTH);
      }
    }
  }

  // Writes the pending frame, shown until `until` seconds: only the
  // rectangle that differs from what the GIF shows so far.
  bool write_pending(double until, std::string& error) {
    // Against the run's own clock, not the sum of rounded delays: no drift.
    const long delay = std::max<long>(MIN_DELAY_CS, std::lround(until * 100) - written_cs_);
    int left = PAGE_WIDTH, top = PAGE_HEIGHT, right = -1, bottom = -1;
    for (int y = 0; y < PAGE_HEIGHT; ++y) {
      const uint8_t* now = &pending_[static_cast<size_t>(y) * PAGE_WIDTH];
      const uint8_t* before = &shown_[static_cast<size_t>(y) * PAGE_WIDTH];
      if (std::memcmp(now, before, PAGE_WIDTH) == 0) continue;
      int a = 0, b = PAGE_WIDTH - 1;
      while (now[a] == before[a]) ++a;
      while (now[b] == before[b]) --b;
      left = std::min(left, a), right = std::max(right, b);
      top = std::min(top, y), bottom = y;
    }
    if (right < 0) left = top = right = bottom = 0;  // the same picture: one pixel, for its time
    const int w = right - left + 1, h = bottom - top + 1;
    const uint8_t* corner = &pending_[static_cast<size_t>(top) * PAGE_WIDTH + left];
    if (!gif_->frame(corner, PAGE_WIDTH, left, top, w, h, static_cast<int>(delay)))
      return fail(error);
    for (int y = top; y <= bottom; ++y) {
      const size_t at = static_cast<size_t>(y) * PAGE_WIDTH + left;
      std::memcpy(&shown_[at], &pending_[at], static_cast<size_t>(w));
    }
    written_cs_ += delay;
    return true;
  }

  bool fail(std::string& error) {
    error = "cannot write " + path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
    gif_.reset();
    if (file_.file() != nullptr) file_.abandon();
    return false;
  }

  std::string path_;
  double hz_ = 70.0;
  ByteSink sink_;
  AtomicFile file_;
  std::optional<GifEncoder> gif_;
  std::vector<uint8_t> shown_;    // what the GIF shows after the frames written so far
  std::vector<uint8_t> pending_;  // the kept frame not yet written
  uint64_t pending_number_ = 0;
  bool has_pending_ = false;
  uint64_t last_ = 0;
  long written_cs_ = 0;  // the delays written so far
};

}  // namespace

std::unique_ptr<run::Recorder> make_gif(std::string path) {
  return std::make_unique<Gif>(std::move(path));
}

std::unique_ptr<run::Recorder> make_gif(ByteSink sink, std::string name) {
  return std::make_unique<Gif>(std::move(sink), std::move(name));
}

}  // namespace output
