// The animated GIF of a run, made by our encoder as the run goes, into a
// file or any byte sink.
#include "output/gif.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#ifndef __EMSCRIPTEN__
#include "output/atomic_file.h"
#endif
#include "output/gif_encoder.h"
#include "pc/graphics/page_walk.h"

namespace output {
namespace {

#ifdef __EMSCRIPTEN__
// A page writes no files: its GIFs go to a sink (its download), so their
// file is one never open, and the page has no code for files.
struct AtomicFile {
  bool open(const std::string&, std::string&) { return false; }
  std::FILE* file() const { return nullptr; }
  bool seekable() const { return false; }
  bool write_at(uint64_t, const void*, size_t) { return false; }
  bool commit(std::string&) { return false; }
  void abandon() {}
  std::string failure(int) const { return {}; }
};
#endif

using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;
using pc::PageView;

constexpr int MIN_DELAY_CS = 2;  // browsers show a shorter delay as 10 cs
static_assert(SHOWN_WIDTH == PAGE_WIDTH, "as shown, a GIF keeps the page's columns");

// As shown: each colour at 16 levels over colour 0, index colour x 16 + level.
GifEncoder::WidePalette shades(const pc::Palette& p) {
  GifEncoder::WidePalette wide{};
  for (int c = 0; c < 16; ++c) {
    for (int level = 0; level < 16; ++level) {
      uint32_t rgb = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        const int dark = static_cast<int>(p[0] >> shift & 0xFF);
        const int lit = static_cast<int>(p[c] >> shift & 0xFF);
        rgb |= static_cast<uint32_t>(dark + ((lit - dark) * level + (lit > dark ? 7 : -7)) / 15)
               << shift;
      }
      wide[static_cast<size_t>(c * 16 + level)] = rgb;
    }
  }
  return wide;
}

// The shade of colours a and b blended with b's weight w (in 256ths).
uint8_t shade(int a, int b, int w) {
  if (a == b || w == 0) return static_cast<uint8_t>(a * 16 + 15);
  if (w == 256) return static_cast<uint8_t>(b * 16 + 15);
  if (a == 0) return static_cast<uint8_t>(b * 16 + (w * 15 + 128) / 256);
  if (b == 0) return static_cast<uint8_t>(a * 16 + ((256 - w) * 15 + 128) / 256);
  return static_cast<uint8_t>((w < 128 ? a : b) * 16 + 15);  // two lit colours: the heavier
}

class Gif final : public run::Recorder {
 public:
  // Into the file at `path`, whole or not at all.
  Gif(std::string path, Shape shape) : path_(std::move(path)), as_shown_(shape == Shape::shown) {}
  // Into `sink`, chunk by chunk, named `name` in messages.
  Gif(ByteSink sink, std::string name, Shape shape)
      : path_(std::move(name)), sink_(std::move(sink)), as_shown_(shape == Shape::shown) {}

  bool start(const run::RunInfo& run, std::string& error) override {
    hz_ = run.retrace_hz > 0 ? run.retrace_hz : 70.0;  // unpaced: the 70 Hz it would have had
    if (!sink_) {
      if (!file_.open(path_, error)) return false;
      sink_ = [this](const uint8_t* data, size_t size) {
        file_bytes_ += size;
        return std::fwrite(data, 1, size, file_.file()) == size;
      };
    }
    gif_.emplace(sink_);
    pending_.resize(pc::PAGE_BYTES);
    if (as_shown_) {
      down_ = shown_taps(PAGE_HEIGHT, SHOWN_HEIGHT);
      rows_.resize(2 * PAGE_WIDTH);
    }
    rect_.resize(static_cast<size_t>(PAGE_WIDTH) * (as_shown_ ? SHOWN_HEIGHT : PAGE_HEIGHT));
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
    if (has_pending_ && !write_pending(starts_cs(number), error)) return false;
    if (has_pending_ && !put_trailer_ahead()) return fail(error);
    keep(page, number);
    return true;
  }

  bool finish(const PageView& last, uint64_t, run::End, std::string& error) override {
    if (!gif_) return true;
    if (!has_pending_) keep(last, last_ = 1);  // ended before its first frame: the page it shows
    if (last_ != pending_number_) {
      // The last shown page is always the last frame. It came less than
      // 2 cs after the last kept one: it starts 2 cs after that one when
      // that is at most 1 cs late, else it takes that one's place, at most
      // 1 cs early.
      const double due = starts_cs_exact(last_);
      if (due - static_cast<double>(written_cs_) >= MIN_DELAY_CS - 1 - 1e-9) {
        if (!write_pending(written_cs_ + MIN_DELAY_CS, error)) return false;
        pending_number_ = last_;
      }
      keep(last, pending_number_);
    }
    if (!write_pending(std::llround(static_cast<double>(last_) * 100 / hz_), error)) return false;
    const bool ended = gif_->end();
    gif_.reset();
    if (!ended) return fail(error);
    return file_.file() == nullptr || file_.commit(error);
  }

 private:
  // When frame n starts, in cs from the run's start: exact, and to the
  // nearest cs (on the run's clock, not a sum of rounded delays: no drift).
  double starts_cs_exact(uint64_t n) const { return static_cast<double>(n - 1) * 100 / hz_; }
  int64_t starts_cs(uint64_t n) const { return std::llround(starts_cs_exact(n)); }

  void keep(const PageView& page, uint64_t number) {
    std::memcpy(pending_.data(), page.pixels, pc::PAGE_BYTES);
    if (page.used != nullptr) {
      pending_used_ = *page.used;
    } else {
      pending_used_.fill(1);
    }
    pending_palette_ = *page.palette;
    pending_number_ = number;
    has_pending_ = true;
  }

  // The screen, in the palette of the first frame, before it.
  bool put_screen() {
    screen_palette_ = pending_palette_;
    if (as_shown_) return gif_->begin(SHOWN_WIDTH, SHOWN_HEIGHT, shades(screen_palette_));
    return gif_->begin(PAGE_WIDTH, PAGE_HEIGHT, screen_palette_);
  }

  // Writes the pending frame, shown until `until_cs`: only the rectangle
  // that differs from what the GIF shows so far.
  bool write_pending(int64_t until_cs, std::string& error) {
    if (!screen_ && !(screen_ = put_screen())) return fail(error);
    const int64_t delay = std::max<int64_t>(MIN_DELAY_CS, until_cs - written_cs_);
    const bool new_palette = pending_palette_ != shown_palette_;
    if (new_palette) shown_.forget();  // a frame in another palette is written whole
    shown_palette_ = pending_palette_;
    // The blocks that changed, then the exact columns and rows within them.
    int left = PAGE_WIDTH, top = PAGE_HEIGHT, right = -1, bottom = -1;
    const PageView page{pending_.data(), &pending_palette_, &pending_used_};
    shown_.update(page, [&](int block, const uint8_t* now, const uint8_t* before) {
      const pc::BlockPlace at = pc::place_of_block(block);
      for (int row = 0; row < at.rows; ++row) {
        const int i = row * pc::STRIP_WIDTH;
        const unsigned bits = pc::differing_bytes16(now + i, before + i);
        if (bits == 0) continue;
        left = std::min(left, at.x + std::countr_zero(bits));
        right = std::max(right, at.x + 31 - std::countl_zero(bits));
        top = std::min(top, at.y + row);
        bottom = std::max(bottom, at.y + row);
      }
    });
    if (right < 0) left = top = right = bottom = 0;  // the same picture: one pixel, for its time
    const int w = right - left + 1;
    const bool local = pending_palette_ != screen_palette_;
    bool ok = false;
    if (as_shown_) {
      // The picture's rows that blend a changed page row.
      int y0 = 0, y1 = SHOWN_HEIGHT - 1;
      while (y0 < y1 && down_[static_cast<size_t>(y0)].b < top) ++y0;
      while (y1 > y0 && down_[static_cast<size_t>(y1)].a > bottom) --y1;
      uint8_t *a = rows_.data(), *b = a + PAGE_WIDTH;
      for (int y = y0; y <= y1; ++y) {
        const Tap& t = down_[static_cast<size_t>(y)];
        pc::copy_row(pending_.data(), t.a, a, left, right + 1);
        pc::copy_row(pending_.data(), t.b, b, left, right + 1);
        uint8_t* out = &rect_[static_cast<size_t>(y - y0) * w];
        for (int x = 0; x < w; ++x) out[x] = shade(a[x] & 15, b[x] & 15, t.weight);
      }
      const GifEncoder::WidePalette wide = shades(pending_palette_);
      ok = gif_->frame(rect_.data(), static_cast<size_t>(w), left, y0, w, y1 - y0 + 1,
                       static_cast<int>(delay), local ? &wide : nullptr);
    } else {
      const int h = bottom - top + 1;
      for (int y = top; y <= bottom; ++y) {
        pc::copy_row(pending_.data(), y, &rect_[static_cast<size_t>(y - top) * w], left, right + 1);
      }
      ok = gif_->frame(rect_.data(), static_cast<size_t>(w), left, top, w, h,
                       static_cast<int>(delay), local ? &pending_palette_ : nullptr);
    }
    if (!ok) return fail(error);
    written_cs_ += delay;
    return true;
  }

  // A file that can seek gets the trailer after each frame written, where
  // the next frame overwrites it: a killed run leaves a GIF that plays up
  // to where it was. (The finished GIF is the same bytes.)
  bool put_trailer_ahead() {
    static constexpr uint8_t TRAILER = 0x3B;
    return file_.file() == nullptr || !file_.seekable() || file_.write_at(file_bytes_, &TRAILER, 1);
  }

  bool fail(std::string& error) {
    error =
        file_.file() != nullptr ? file_.failure(errno != 0 ? errno : EIO) : "cannot write " + path_;
    gif_.reset();
    if (file_.file() != nullptr) file_.abandon();
    return false;
  }

  std::string path_;
  double hz_ = 70.0;
  ByteSink sink_;
  bool as_shown_ = false;      // as shown, 640 x 480
  std::vector<Tap> down_;      // as shown: each row's two page rows
  std::vector<uint8_t> rows_;  // as shown: those two rows of a frame
  AtomicFile file_;
  std::optional<GifEncoder> gif_;
  bool screen_ = false;
  pc::Palette screen_palette_{};  // the GIF's own; a frame in another has its own
  pc::PageShadow shown_;          // what the GIF shows after the frames written so far
  pc::Palette shown_palette_{};
  std::vector<uint8_t> pending_;  // the kept frame not yet written, as the page stores it
  std::vector<uint8_t> rect_;     // the rectangle of it that changed, as the GIF takes it
  pc::BlockMap pending_used_{};
  pc::Palette pending_palette_{};
  uint64_t pending_number_ = 0;
  bool has_pending_ = false;
  uint64_t last_ = 0;
  int64_t written_cs_ = 0;   // the delays written so far
  uint64_t file_bytes_ = 0;  // the bytes sent into the file so far
};

}  // namespace

#ifndef __EMSCRIPTEN__
std::unique_ptr<run::Recorder> make_gif(std::string path, Shape shape) {
  return std::make_unique<Gif>(std::move(path), shape);
}
#endif

std::unique_ptr<run::Recorder> make_gif(ByteSink sink, std::string name, Shape shape) {
  return std::make_unique<Gif>(std::move(sink), std::move(name), shape);
}

}  // namespace output
