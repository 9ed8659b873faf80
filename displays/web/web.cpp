// Web backend: the visual page on a canvas in a browser page, keys from the
// page's key events and its front panel.
//   implements: open, present (the page's RGBA to the page's script, changed
//     rows only; with the page's glow on, also the window's phosphor
//     afterglow, the whole picture each frame; and the beam's walk to
//     web/sound.js while Sound is on), poll
//     (the keystrokes queued since the last poll: key events
//     translated by web_keys, panel buttons as key script tokens), close;
//     the page's loop is the run's (run/page_loop.cpp)
//   limitations: the page's own F12 is the browser's; its PNG button saves the picture
//   configuration: the page's query (keys, frames, fps, 87; phosphor and a
//     share link's keys are the page's own), made into options by web/start.js
//   dependencies: emscripten; the page's script in web/ (web/start.js: Module.ondrivex)
#include <emscripten.h>
#include <emscripten/html5.h>

#include <chrono>
#include <variant>
#include <vector>

#include "displays/backend.h"
#include "displays/page_rgba.h"
#include "displays/phosphor.h"
#include "displays/web/web_keys.h"
#include "displays/web/web_settings.h"
#include "run/key_script.h"
#include "run/pacer.h"
#include "sound/signal.h"

namespace displays {
namespace {

using pc::PageView;

// clang-format off
EM_JS(void, page_open, (), { Module.ondrivex.open(); });
EM_JS(void, page_present, (const uint32_t* rgba, int first, int last), {
  Module.ondrivex.present(rgba, first, last);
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
// The front panel's settings, shown by the page beside their names.
EM_JS(void, page_settings, (float sy, float sx, float freq, int fs, float speed), {
  Module.ondrivex.settings(sy, sx, freq, fs, speed);
});
// clang-format on

using run::Press;

class Web final : public run::Display {
 public:
  run::Opened open(const run::Setup& setup) override {
    signal_ = sound::Signal(static_cast<int>(setup.retrace_hz));
    beam_ = setup.beam;
    page_open();
    open_ = this;
    return run::Opened::taken();
  }

  void present(const run::Frame& frame) override {
    const PageView& page = frame.page;
    const Dirty changed = rgba_.update(page);
    page_present(rgba_.pixels(), changed.y0, changed.y1);
    glow();
    if (page_sound_on() && beam_ != nullptr) {  // the same walk as --wav writes
      walk_.clear();
      signal_.frame(beam_->shown(), beam_->center(), walk_);
      page_sound(walk_.data(), static_cast<int>(walk_.size()));
    }
  }

  run::Input poll() override {
    run::Input input;
    input.presses.swap(pressed_);
    return input;
  }

  void close() override {
    if (open_ != this) return;
    open_ = nullptr;
    pressed_.clear();
    page_close();
  }

  // Between frames, from the page's events: queued for the next poll.
  static void press(Press p) {
    if (open_ != nullptr && open_->pressed_.size() < 64) open_->pressed_.push_back(p);
  }

 private:
  // The afterglow by the real time between shown pages, as in the window.
  void glow() {
    const int ms = page_phosphor_ms();
    if (ms != phosphor_ms_) {
      phosphor_ms_ = ms;
      phosphor_.reset();
      if (ms > 0) phosphor_ = std::make_unique<Phosphor>(ms);
      if (ms == 0) page_glow(nullptr);  // the page alone again
    }
    if (!phosphor_) return;
    phosphor_->show(rgba_.pixels(), run::Pacer::now());
    page_glow(phosphor_->pixels());
  }

  static inline Web* open_ = nullptr;
  PageToRgba rgba_;
  std::vector<Press> pressed_;
  sound::Signal signal_{0};
  const run::Beam* beam_ = nullptr;  // the run's, for the sound
  std::vector<sound::Sample> walk_;
  std::unique_ptr<Phosphor> phosphor_;
  int phosphor_ms_ = 0;
};

bool here(std::string&) { return true; }

}  // namespace

const Maker& web_maker() {
  static const Maker maker{
      here,
      [](const Settings&) -> std::unique_ptr<run::Display> { return std::make_unique<Web>(); },
      page_ended};
  return maker;
}

void web_settings(const WebSettings& now) {
  static WebSettings shown{};
  static bool any = false;
  if (any && now.sy == shown.sy && now.sx == shown.sx && now.freq == shown.freq &&
      now.fs == shown.fs && now.speed == shown.speed) {
    return;
  }
  shown = now;
  any = true;
  page_settings(now.sy, now.sx, now.freq, now.fs, now.speed);
}

}  // namespace displays

// What the page's script calls, between frames.
extern "C" {

// A key event; true when the page should keep the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int ondrivex_key_down(const char* key, const char* code, unsigned modifiers) {
  using namespace displays::web_keys;
  const Translation t = key_down(key, code, modifiers);
  if (t.action == Action::KEY) displays::Web::press(t.key);
  if (t.action == Action::BREAK) displays::Web::press(run::BreakKey{});
  return t.action != Action::NONE && !t.browser_too;
}

// A key script token (a panel button's): types it; false when it is not one.
EMSCRIPTEN_KEEPALIVE int ondrivex_type(const char* token) {
  std::string error;
  const auto script = run::KeyScript::parse(token, error);
  if (!script) return 0;
  for (const auto& step : script->steps()) {
    if (const auto* key = std::get_if<pc::Keystroke>(&step)) displays::Web::press(*key);
    if (std::holds_alternative<run::BreakKey>(step)) displays::Web::press(run::BreakKey{});
  }
  return 1;
}
}
