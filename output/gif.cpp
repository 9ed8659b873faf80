// The animated GIF of a run, written with giflib as the run goes.
#include "output/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "output/atomic_file.h"

namespace output {
namespace {

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;
using pc::PageView;

constexpr int MIN_DELAY_CS = 2;  // browsers show a shorter delay as 10 cs

int write_to_file(GifFileType* gif, const GifByteType* data, int size) {
  FILE* f = static_cast<FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(data, 1, static_cast<size_t>(size), f));
}

class Gif final : public run::Recorder {
 public:
  explicit Gif(std::string path) : path_(std::move(path)) {}
  ~Gif() override {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }

  bool start(const run::RunInfo& run, std::string& error) override {
    hz_ = run.retrace_hz > 0 ? run.retrace_hz : 70.0;  // unpaced: the 70 Hz it would have had
    if (!file_.open(path_, error)) return false;
    int code = 0;
    gif_ = EGifOpen(file_.file(), write_to_file, &code);
    ColorMapObject* colors = nullptr;
    if (gif_ != nullptr) {
      std::array<GifColorType, 16> palette{};
      for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = pc::DEFAULT_PALETTE[i];
        palette[i] = {static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8),
                      static_cast<GifByteType>(rgb)};
      }
      colors = GifMakeMapObject(16, palette.data());
    }
    EGifSetGifVersion(gif_, true);
    const bool ok = gif_ != nullptr && colors != nullptr &&
                    EGifPutScreenDesc(gif_, PAGE_WIDTH, PAGE_HEIGHT, 4, 0, colors) == GIF_OK &&
                    loop_forever();
    GifFreeMapObject(colors);
    if (!ok) return fail(error);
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
    if (gif_ == nullptr) return true;
    if (has_pending_) {
      // The last shown page is always the last frame: when it came too soon
      // after the last kept one, it takes that one's place.
      if (last_ != pending_number_) copy(last, pending_);
      if (!write_pending(static_cast<double>(last_) / hz_, error)) return false;
    }
    int code = 0;
    const int closed = EGifCloseFile(gif_, &code);
    gif_ = nullptr;
    if (closed != GIF_OK) return fail(error);
    return file_.commit(error);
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

  bool loop_forever() {
    static const GifByteType NETSCAPE[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType LOOP[] = {1, 0, 0};  // sub-block 1: play 0 times more = for ever
    return EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
           EGifPutExtensionBlock(gif_, sizeof NETSCAPE, NETSCAPE) == GIF_OK &&
           EGifPutExtensionBlock(gif_, sizeof LOOP, LOOP) == GIF_OK &&
           EGifPutExtensionTrailer(gif_) == GIF_OK;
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
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = static_cast<int>(delay);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    const int w = right - left + 1, h = bottom - top + 1;
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) != GIF_OK ||
        EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) != GIF_OK) {
      return fail(error);
    }
    for (int y = top; y <= bottom; ++y) {
      uint8_t* row = &pending_[static_cast<size_t>(y) * PAGE_WIDTH + left];
      if (EGifPutLine(gif_, row, w) != GIF_OK) return fail(error);
      std::memcpy(&shown_[static_cast<size_t>(y) * PAGE_WIDTH + left], row, static_cast<size_t>(w));
    }
    written_cs_ += gcb.DelayTime;
    return true;
  }

  bool fail(std::string& error) {
    error = "cannot write " + path_ + ": " + std::strerror(errno != 0 ? errno : EIO);
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
    gif_ = nullptr;
    file_.abandon();
    return false;
  }

  std::string path_;
  double hz_ = 70.0;
  AtomicFile file_;
  GifFileType* gif_ = nullptr;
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

}  // namespace output
