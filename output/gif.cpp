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

#include "output/beam_frames.h"
#include "output/gif_encoder.h"
#include "pc/graphics/page_walk.h"

namespace output {
namespace {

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

// With the beam: 16 greys (the page's white over its black, for the
// graticule's blended edges), then the phosphor's colours from dark to its
// white core; each pixel takes the colour nearest it, looked up by the top 5
// bits of each channel.
constexpr int BEAM_GREYS = 16;
constexpr int BEAM_SHADES = 256 - BEAM_GREYS;
constexpr double BEAM_TOP = 24.0;  // the brightest light the shades reach

struct BeamPalette {
  GifEncoder::WidePalette colours{};
  std::vector<uint8_t> nearest = std::vector<uint8_t>(32 * 32 * 32);
};

// The page's palette is the same in every frame: the first one makes it.
const BeamPalette& beam_palette(const pc::Palette& p) {
  static const BeamPalette palette = [&p] {
    BeamPalette b;
    for (int level = 0; level < BEAM_GREYS; ++level) b.colours[level] = shades(p)[15 * 16 + level];
    for (int i = 0; i < BEAM_SHADES; ++i) {
      const double f = static_cast<double>(i + 1) / BEAM_SHADES;
      b.colours[static_cast<size_t>(BEAM_GREYS + i)] = light::beam_colour(BEAM_TOP * f * f);
    }
    for (int key = 0; key < 32 * 32 * 32; ++key) {
      const int r = (key >> 10) * 8 + 4, g = (key >> 5 & 31) * 8 + 4, bl = (key & 31) * 8 + 4;
      int best = 0, best_d = 1 << 30;
      for (int i = 0; i < 256; ++i) {
        const uint32_t c = b.colours[static_cast<size_t>(i)];
        const int dr = static_cast<int>(c >> 16 & 0xFF) - r,
                  dg = static_cast<int>(c >> 8 & 0xFF) - g, db = static_cast<int>(c & 0xFF) - bl;
        const int d = dr * dr + dg * dg + db * db;
        if (d < best_d) best = i, best_d = d;
      }
      b.nearest[static_cast<size_t>(key)] = static_cast<uint8_t>(best);
    }
    return b;
  }();
  return palette;
}

uint8_t beam_index(const BeamPalette& b, uint32_t c) {
  const uint32_t r = c >> 16 & 0xFF;
  if (r == (c >> 8 & 0xFF) && r == (c & 0xFF)) {  // the graticule alone
    return static_cast<uint8_t>((r * (BEAM_GREYS - 1) + 127) / 255);
  }
  return b.nearest[(c >> 9 & 0x7C00) | (c >> 6 & 0x3E0) | (c >> 3 & 0x1F)];
}

class Gif final : public run::Recorder {
 public:
  // Into `file`, whole or not at all.
  Gif(std::unique_ptr<GifFile> file, Look look) : file_(std::move(file)) { set_look(look); }
  // Into `sink`, chunk by chunk, named `name` in messages.
  Gif(ByteSink sink, std::string name, Look look) : path_(std::move(name)), sink_(std::move(sink)) {
    set_look(look);
  }

  bool start(const run::RunInfo& run, std::string& error) override {
    hz_ = run.retrace_hz > 0 ? run.retrace_hz : 70.0;  // unpaced: the 70 Hz it would have had
    if (beam_) {
      beam_->start(run);
      pending_beam_.assign(static_cast<size_t>(SHOWN_WIDTH) * SHOWN_HEIGHT, 0);
      shown_beam_.assign(pending_beam_.size(), 0xFF);  // nothing shown yet: every pixel differs
    }
    if (!sink_) {
      if (!file_->open(error)) return false;
      sink_ = [this](const uint8_t* data, size_t size) {
        file_bytes_ += size;
        return file_->write(data, size);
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
    if (beam_) beam_->step(page);  // the afterglow is every page's, kept or not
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
    if (beam_ && !beam_->stepped()) beam_->step(last);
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
    return !opened() || file_->commit(error);
  }

 private:
  // When frame n starts, in cs from the run's start: exact, and to the
  // nearest cs (on the run's clock, not a sum of rounded delays: no drift).
  double starts_cs_exact(uint64_t n) const { return static_cast<double>(n - 1) * 100 / hz_; }
  int64_t starts_cs(uint64_t n) const { return std::llround(starts_cs_exact(n)); }

  void set_look(Look look) {
    as_shown_ = look.shape != Shape::page;
    if (look.shape == Shape::beam) beam_ = std::make_unique<BeamFrames>(look.afterglow_ms);
  }

  void keep(const PageView& page, uint64_t number) {
    if (beam_) {  // the picture of the page shown last
      const BeamPalette& palette = beam_palette(*page.palette);
      const uint32_t* const from = beam_->picture().pixels();
      for (size_t i = 0; i < pending_beam_.size(); ++i) {
        pending_beam_[i] = beam_index(palette, from[i]);
      }
    }
    std::memcpy(pending_.data(), page.pixels, pc::PAGE_BYTES);
    if (page.used != nullptr) {
      pending_used_ = *page.used;
    } else {
      pending_used_.fill(1);
    }
    palette_ = *page.palette;
    pending_number_ = number;
    has_pending_ = true;
  }

  // The screen, in the pages' palette (the program's, which never changes), before the first frame.
  bool put_screen() {
    if (beam_) return gif_->begin(SHOWN_WIDTH, SHOWN_HEIGHT, beam_palette(palette_).colours);
    if (as_shown_) return gif_->begin(SHOWN_WIDTH, SHOWN_HEIGHT, shades(palette_));
    return gif_->begin(PAGE_WIDTH, PAGE_HEIGHT, palette_);
  }

  // Writes the pending frame, shown until `until_cs`: only the rectangle
  // that differs from what the GIF shows so far.
  bool write_pending(int64_t until_cs, std::string& error) {
    if (!screen_ && !(screen_ = put_screen())) return fail(error);
    const int64_t delay = std::max<int64_t>(MIN_DELAY_CS, until_cs - written_cs_);
    if (beam_) return write_beam(delay, error);
    // The blocks that changed, then the exact columns and rows within them.
    int left = PAGE_WIDTH, top = PAGE_HEIGHT, right = -1, bottom = -1;
    const PageView page{pending_.data(), &palette_, &pending_used_};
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
      ok = gif_->frame(rect_.data(), static_cast<size_t>(w), left, y0, w, y1 - y0 + 1,
                       static_cast<int>(delay));
    } else {
      const int h = bottom - top + 1;
      for (int y = top; y <= bottom; ++y) {
        pc::copy_row(pending_.data(), y, &rect_[static_cast<size_t>(y - top) * w], left, right + 1);
      }
      ok = gif_->frame(rect_.data(), static_cast<size_t>(w), left, top, w, h,
                       static_cast<int>(delay));
    }
    if (!ok) return fail(error);
    written_cs_ += delay;
    return true;
  }

  // With the beam: the rectangle of the picture that differs from what the GIF shows.
  bool write_beam(long delay, std::string& error) {
    int left = SHOWN_WIDTH, top = SHOWN_HEIGHT, right = -1, bottom = -1;
    for (int y = 0; y < SHOWN_HEIGHT; ++y) {
      const size_t at = static_cast<size_t>(y) * SHOWN_WIDTH;
      if (std::memcmp(&pending_beam_[at], &shown_beam_[at], SHOWN_WIDTH) == 0) continue;
      int x0 = 0, x1 = SHOWN_WIDTH - 1;
      while (pending_beam_[at + x0] == shown_beam_[at + x0]) ++x0;
      while (pending_beam_[at + x1] == shown_beam_[at + x1]) --x1;
      left = std::min(left, x0);
      right = std::max(right, x1);
      top = std::min(top, y);
      bottom = y;
    }
    if (right < 0) left = top = right = bottom = 0;  // the same picture: one pixel, for its time
    const int w = right - left + 1, h = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
      std::memcpy(&rect_[static_cast<size_t>(y - top) * w],
                  &pending_beam_[static_cast<size_t>(y) * SHOWN_WIDTH + left],
                  static_cast<size_t>(w));
      std::memcpy(&shown_beam_[static_cast<size_t>(y) * SHOWN_WIDTH + left],
                  &pending_beam_[static_cast<size_t>(y) * SHOWN_WIDTH + left],
                  static_cast<size_t>(w));
    }
    if (!gif_->frame(rect_.data(), static_cast<size_t>(w), left, top, w, h, static_cast<int>(delay),
                     static_cast<const GifEncoder::WidePalette*>(nullptr))) {
      return fail(error);
    }
    written_cs_ += delay;
    return true;
  }

  // A file that can seek gets the trailer after each frame written, where
  // the next frame overwrites it: a killed run leaves a GIF that plays up
  // to where it was. (The finished GIF is the same bytes.)
  bool put_trailer_ahead() {
    static constexpr uint8_t TRAILER = 0x3B;
    return !opened() || file_->put_ahead(file_bytes_, TRAILER);
  }

  bool fail(std::string& error) {
    error = opened() ? file_->failure(errno != 0 ? errno : EIO) : "cannot write " + path_;
    gif_.reset();
    if (opened()) file_->abandon();
    return false;
  }

  bool opened() const { return file_ != nullptr && file_->opened(); }

  std::string path_;
  double hz_ = 70.0;
  ByteSink sink_;
  bool as_shown_ = false;              // as shown, 640 x 480
  std::unique_ptr<BeamFrames> beam_;   // with the beam
  std::vector<uint8_t> pending_beam_;  // with the beam: the kept frame's picture, as indices
  std::vector<uint8_t> shown_beam_;    // and what the GIF shows so far
  std::vector<Tap> down_;              // as shown: each row's two page rows
  std::vector<uint8_t> rows_;          // as shown: those two rows of a frame
  std::unique_ptr<GifFile> file_;      // null: into sink_ alone
  std::optional<GifEncoder> gif_;
  bool screen_ = false;
  pc::Palette palette_{};         // the pages', the GIF's
  pc::PageShadow shown_;          // what the GIF shows after the frames written so far
  std::vector<uint8_t> pending_;  // the kept frame not yet written, as the page stores it
  std::vector<uint8_t> rect_;     // the rectangle of it that changed, as the GIF takes it
  pc::BlockMap pending_used_{};
  uint64_t pending_number_ = 0;
  bool has_pending_ = false;
  uint64_t last_ = 0;
  int64_t written_cs_ = 0;   // the delays written so far
  uint64_t file_bytes_ = 0;  // the bytes sent into the file so far
};

}  // namespace

std::unique_ptr<run::Recorder> make_gif(std::unique_ptr<GifFile> file, Look look) {
  return std::make_unique<Gif>(std::move(file), look);
}

std::unique_ptr<run::Recorder> make_gif(ByteSink sink, std::string name, Look look) {
  return std::make_unique<Gif>(std::move(sink), std::move(name), look);
}

}  // namespace output
