// Web backend: the visual page on a canvas in a browser page, keys from the
// page's key events and its front panel.
//   implements: open, present (the page's RGBA to the page script, changed
//     rows only; with the page's glow on, also the window's phosphor
//     afterglow, the whole picture each frame), poll (the tokens the page
//     queued: key script tokens, so a key, a panel button and a scripted run
//     type alike), wait_until (gives the browser its loop back until the
//     retrace tick), close; and the page's recorder: the key log for sharing
//     and the GIF of the rec button
//   limitations: WebAssembly with emscripten's ASYNCIFY, so that the
//     program's own loop can yield at the retrace; an unpaced run still
//     yields every few milliseconds so that the page stays alive
//   configuration: the page's query (keys, frames, fps, 87; phosphor and a
//     share link's keys are the page's own), made into options by web/shell.html
//   dependencies: emscripten; the page script web/shell.html
#include <emscripten.h>

#include <chrono>

#include "displays/displays.h"
#include "displays/page_rgba.h"
#include "displays/phosphor.h"
#include "output/gif.h"
#include "run/key_log.h"
#include "run/key_script.h"
#include "sound/signal.h"

namespace displays {
namespace {

using pc::Keyboard;
using pc::PageView;

// clang-format off
EM_JS(void, page_open, (), { Module.ondrivex.open(); });
EM_JS(void, page_present, (const uint32_t* rgba, int first, int last), {
  Module.ondrivex.present(rgba, first, last);
});
// The tokens typed since the last call, as a string the caller frees.
EM_JS(char*, page_take_tokens, (), {
  const text = Module.ondrivex.takeTokens();
  if (text.length === 0) return 0;
  const size = lengthBytesUTF8(text) + 1;
  const ptr = _malloc(size);
  stringToUTF8(text, ptr, size);
  return ptr;
});
EM_JS(void, page_close, (), { Module.ondrivex.close(); });
// The Sound button (web/sound.js): whether it is on, and one frame's walk to play.
EM_JS(int, page_sound_on, (), { return Module.ondrivex.soundOn && Module.ondrivex.soundOn() ? 1 : 0; });
EM_JS(void, page_sound, (const sound::Sample* samples, int count), {
  Module.ondrivex.sound(samples, count);
});
EM_JS(void, page_ended, (int code), { Module.ondrivex.ended(code); });
// The afterglow's time constant the page asks for (ms; 0: none), and the picture with it.
EM_JS(int, page_phosphor_ms, (), { return Module.ondrivex.phosphor(); });
EM_JS(void, page_glow, (const uint32_t* rgba), { Module.ondrivex.glow(rgba); });
// Whether the page's Record is on; the GIF's bytes as they are made; its end.
EM_JS(int, page_recording, (), { return Module.ondrivex.recording() ? 1 : 0; });
EM_JS(void, page_gif_bytes, (const uint8_t* data, size_t size), {
  Module.ondrivex.gifBytes(HEAPU8.subarray(data, data + size));
});
EM_JS(void, page_gif_done, (int ok, const char* error), {
  Module.ondrivex.gifDone(ok !== 0, UTF8ToString(error));
});
EM_JS(void, page_key_log, (const char* line), { Module.ondrivex.keyLog(UTF8ToString(line)); });
// clang-format on

using Clock = std::chrono::steady_clock;
constexpr auto MAX_BUSY = std::chrono::milliseconds(8);

class Web final : public run::Display {
 public:
  bool open(double retrace_hz, std::string&) override {
    signal_ = sound::Signal(static_cast<int>(retrace_hz));
    page_open();
    last_yield_ = Clock::now();
    return true;
  }

  void present(const PageView& page) override {
    const Dirty changed = rgba_.update(page);
    page_present(rgba_.pixels(), changed.y0, changed.y1);
    glow();
    if (page_sound_on()) {  // the same walk as --wav writes
      walk_.clear();
      signal_.frame(page.path, walk_);
      page_sound(walk_.data(), static_cast<int>(walk_.size()));
    }
    // Unpaced, nothing else gives the browser its loop back.
    if (Clock::now() - last_yield_ > MAX_BUSY) wait_until(Clock::now());
  }

  void poll(Keyboard& keyboard) override {
    char* text = page_take_tokens();
    if (text == nullptr) return;
    std::string error;
    const auto tokens = run::KeyScript::parse(text, error);
    free(text);
    if (!tokens) return;  // the page sends only tokens it knows
    for (const auto& step : tokens->steps()) {
      if (const auto* key = std::get_if<pc::Keystroke>(&step)) keyboard.type(*key);
      if (std::holds_alternative<run::BreakKey>(step)) keyboard.press_break();
    }
  }

  bool has_live_input() const override { return true; }

  void wait_until(Clock::time_point deadline) override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    emscripten_sleep(static_cast<unsigned>(std::max<int64_t>(0, ms.count())));
    last_yield_ = Clock::now();
  }

  void close() override { page_close(); }

 private:
  // The afterglow by the real time between shown pages, as in the window.
  void glow() {
    const int ms = page_phosphor_ms();
    if (ms != phosphor_ms_) {
      phosphor_ms_ = ms;
      phosphor_.reset();
      glowed_ = false;
      if (ms > 0) phosphor_ = std::make_unique<Phosphor>(ms);
      if (ms == 0) page_glow(nullptr);  // the page alone again
    }
    if (!phosphor_) return;
    const auto now = Clock::now();
    const double dt_ms =
        glowed_ ? std::chrono::duration<double, std::milli>(now - last_glow_).count() : 0.0;
    last_glow_ = now;
    glowed_ = true;
    phosphor_->step(rgba_.pixels(), dt_ms);
    page_glow(phosphor_->pixels());
  }

  PageToRgba rgba_;
  sound::Signal signal_{0};
  std::vector<sound::Sample> walk_;
  Clock::time_point last_yield_{};
  std::unique_ptr<Phosphor> phosphor_;
  int phosphor_ms_ = 0;
  bool glowed_ = false;
  Clock::time_point last_glow_{};
};

// What the page keeps of a run: its key log, line by line, for
// window.ondrivex.keyLog() and the share link; and while Record is on, a
// GIF made by the recorder of --record FILE.gif, from the frame it was
// turned on in to the one it was turned off in (or the end), its bytes
// handed to the page as they come.
class PageRecorder final : public run::Recorder {
 public:
  bool start(const run::RunInfo& run, std::string&) override {
    run_ = run;
    line(run::KeyLog::header("ondrivex-keys.txt"));
    return true;
  }
  bool frame(const PageView& page, uint64_t number, std::string&) override {
    const bool wanted = page_recording() != 0;
    if (wanted && !gif_) {
      gif_ = output::make_gif(
          [](const uint8_t* data, size_t size) {
            page_gif_bytes(data, size);
            return true;
          },
          "the recording");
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

std::unique_ptr<run::Recorder> make_web_recorder() { return std::make_unique<PageRecorder>(); }
bool web_built() { return true; }
bool web_available(std::string&) { return true; }
std::unique_ptr<run::Display> make_web() { return std::make_unique<Web>(); }
void web_ended(int code) { page_ended(code); }

}  // namespace displays
