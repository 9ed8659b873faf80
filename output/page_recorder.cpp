// The page's recorder (the page's script in web/record.js, Module.ondrivex).
#include "output/page_recorder.h"

#include <emscripten.h>

#include <optional>
#include <string>
#include <vector>

#include "output/as_shown.h"
#include "output/gif.h"
#include "run/key_log.h"

namespace output {
namespace {

using pc::PageView;

// clang-format off
// Whether the page's Record is on; the GIF's bytes as they are made; its end.
EM_JS(int, page_recording, (), { return Module.ondrivex.recording() ? 1 : 0; });
EM_JS(void, page_gif_bytes, (const uint8_t* data, size_t size), {
  Module.ondrivex.gifBytes(HEAPU8.subarray(data, data + size));
});
EM_JS(void, page_gif_done, (int ok, const char* error), {
  Module.ondrivex.gifDone(ok !== 0, UTF8ToString(error));
});
EM_JS(void, page_key_log, (const char* line), { Module.ondrivex.keyLog(UTF8ToString(line)); });
// With the page's beam on, the glow's time constant (0 while it is off); -1: the beam is off.
EM_JS(int, page_beam_glow, (), { return Module.ondrivex.beam() ? Module.ondrivex.phosphor() : -1; });
// clang-format on

// The page last shown, for the picture as shown (ondrivex_shown_picture):
// the run's own page while it runs, a copy once it has ended.
PageView g_last{nullptr, &pc::DEFAULT_PALETTE};
std::vector<uint8_t> g_kept;

void keep_last(const PageView& page, bool copy) {
  if (copy) {
    g_kept.assign(page.pixels, page.pixels + pc::PAGE_BYTES);
    g_last = {g_kept.data(), page.palette};
  } else {
    g_last = {page.pixels, page.palette};
  }
}

// What the page keeps of a run: its key log, line by line, for
// window.ondrivex.keyLog() and the share link; and while Record is on, a
// GIF made by the recorder of --record FILE.gif, from the frame it was
// turned on in to the one it was turned off in (or the end), its bytes
// handed to the page as they come. With the page's beam on when it starts,
// the GIF is the beam's, as --beam --as-shown --record FILE.gif makes it.
class PageRecorder final : public run::Recorder {
 public:
  bool start(const run::RunInfo& run, std::string&) override {
    run_ = run;
    line(run::KeyLog::header("ondrivex-keys.txt"));
    return true;
  }
  bool frame(const PageView& page, uint64_t number, std::string&) override {
    keep_last(page, false);
    const bool wanted = page_recording() != 0;
    if (wanted && !gif_) {
      const int glow = page_beam_glow();
      const Look look = glow < 0 ? Look(Shape::shown)
                                 : Look(Shape::beam, glow > 0 ? glow : light::DEFAULT_AFTERGLOW_MS);
      gif_ = make_gif(
          [](const uint8_t* data, size_t size) {
            page_gif_bytes(data, size);
            return true;
          },
          "the recording", look);
      first_ = number;
      std::string error;
      if (!gif_->start(run_, error)) return stop(page, number, error);
    }
    if (!gif_) return true;
    std::string error;
    if (!gif_->frame(page, number - first_ + 1, error) || !wanted) return stop(page, number, error);
    return true;
  }
  bool key(uint64_t frame, std::optional<pc::Keystroke> key, std::string&) override {
    line(log_.key(frame, key));
    return true;
  }
  bool finish(const PageView& last, uint64_t frames, run::End end, std::string&) override {
    keep_last(last, true);
    for (const std::string& text : log_.end(frames, end)) line(text);
    if (gif_) stop(last, frames, "");
    return true;
  }

 private:
  // The recording's end, with the page shown last; a failure is the page's to say, the run goes on.
  bool stop(const PageView& last, uint64_t number, std::string error) {
    if (error.empty()) gif_->finish(last, number - first_ + 1, run::End::PROGRAM, error);
    gif_.reset();
    page_gif_done(error.empty(), error.c_str());
    return true;
  }
  static void line(const std::string& text) { page_key_log(text.c_str()); }

  run::KeyLog log_;
  run::RunInfo run_;
  std::unique_ptr<run::Recorder> gif_;
  uint64_t first_ = 0;  // the run's frame that is the recording's first
};

}  // namespace

std::unique_ptr<run::Recorder> make_page_recorder() { return std::make_unique<PageRecorder>(); }

}  // namespace output

extern "C" {

// The picture as shown of the page last shown (black before the first), as
// --as-shown writes it (output/as_shown.cpp): 640 x 480 RGBA, for the page's
// PNG button; valid until the next call.
EMSCRIPTEN_KEEPALIVE const uint8_t* ondrivex_shown_picture() {
  static std::vector<uint8_t> zeros, rgba;
  pc::PageView page = output::g_last;
  if (page.pixels == nullptr) {
    zeros.assign(pc::PAGE_BYTES, 0);
    page.pixels = zeros.data();
  }
  const std::vector<uint32_t> rgb =
      output::as_shown(page, output::SHOWN_WIDTH, output::SHOWN_HEIGHT);
  rgba.resize(rgb.size() * 4);
  for (size_t i = 0; i < rgb.size(); ++i) {
    rgba[i * 4] = static_cast<uint8_t>(rgb[i] >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(rgb[i] >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(rgb[i]);
    rgba[i * 4 + 3] = 255;
  }
  return rgba.data();
}

}  // extern "C"
