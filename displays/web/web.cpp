// Web backend: the visual page on a canvas in a browser page, keys from the
// page's key events and its front panel.
//   implements: open, present (the page's RGBA to the page's script, changed
//     rows only; with the page's glow on, also the window's phosphor
//     afterglow, the whole picture each frame; with its beam on, the beam's
//     picture (light/beam_picture.h) at the canvas's size; and the beam's walk to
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
#include "light/beam_picture.h"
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
// A frame has run; its page is shown with the last of the animation frame's
// (ondrivex_show, once the frames in the browser's turn are done).
EM_JS(void, page_frame, (int show_soon), {
  Module.ondrivex.frame();
  if (show_soon) queueMicrotask(() => Module._ondrivex_show());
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
// The beam: the size of the picture the page asks for (0: the beam is off), and the picture.
EM_JS(int, page_beam_size, (int* w, int* h), {
  const size = Module.ondrivex.beam();
  if (!size) return 0;
  HEAP32[w >> 2] = size[0];
  HEAP32[h >> 2] = size[1];
  return 1;
});
// Rows first to last of the w x h picture (R, G, B, A bytes) changed.
EM_JS(void, page_beam_show, (const uint32_t* rgba, int w, int h, int first, int last), {
  Module.ondrivex.beamShow(rgba, w, h, first, last);
});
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

  // Many frames run in one of the browser's turns (unpaced, or a replay
  // skipped to its end) and only the last is seen: the page is made RGBA and
  // handed on once a turn, but for the beam, the afterglow and the sound,
  // which take every frame's.
  void present(const run::Frame& frame) override {
    if (!panel_shown_ || frame.panel != panel_) {  // only changes reach the page
      panel_ = frame.panel;
      panel_shown_ = true;
      page_settings(panel_.sy, panel_.sx, panel_.freq, panel_.fs, panel_.speed);
    }
    int beam_w = 0, beam_h = 0;
    const bool beam_on = page_beam_size(&beam_w, &beam_h) != 0 && beam_w > 0 && beam_h > 0;
    const bool every = beam_on || phosphor_ != nullptr || page_phosphor_ms() > 0 ||
                       (page_sound_on() && beam_ != nullptr);
    const bool soon = !every && !due_;
    due_ = !every;
    shown_ = frame.page;
    page_frame(soon ? 1 : 0);
    if (!every) return;
    show();
    if (!beam(frame.page, beam_on ? beam_w : 0, beam_on ? beam_h : 0)) glow();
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

  // The last page presented, now.
  void show() {
    due_ = false;
    const Dirty changed = rgba_.update(shown_);
    page_present(rgba_.pixels(), changed.y0, changed.y1);
  }
  static void show_due() {
    if (open_ != nullptr && open_->due_) open_->show();
  }

  void close() override {
    if (open_ != this) return;
    show_due();
    open_ = nullptr;
    pressed_.clear();
    page_close();
  }

  // Between frames, from the page's events: queued for the next poll.
  static void press(Press p) {
    if (open_ != nullptr && open_->pressed_.size() < 64) open_->pressed_.push_back(p);
  }

 private:
  // The trace as the scope's beam, at the size the page asks for (w x h, 0
  // while it is off), its
  // afterglow the glow's time constant while that is on; false: it is off.
  bool beam(const PageView& page, int w, int h) {
    if (w <= 0 || h <= 0) {
      beam_picture_.reset();
      return false;
    }
    const int ms = page_phosphor_ms();
    const int afterglow = ms > 0 ? ms : light::DEFAULT_AFTERGLOW_MS;
    const auto now = run::Pacer::now();
    if (!beam_picture_ || afterglow != beam_afterglow_ms_) {
      beam_afterglow_ms_ = afterglow;
      beam_picture_ = std::make_unique<light::BeamPicture>(w, h, afterglow, true);
      beam_last_ = now;
    } else if (beam_picture_->width() != w || beam_picture_->height() != h) {
      beam_picture_->resize(w, h);
    }
    const double dt_ms = std::chrono::duration<double, std::milli>(now - beam_last_).count();
    beam_last_ = now;
    beam_picture_->show(page, beam_ != nullptr ? beam_->shown() : pc::Path{}, dt_ms);
    const pc::Rect changed = beam_picture_->changed();
    page_beam_show(beam_picture_->pixels(), w, h, changed.y0, changed.y1);
    return true;
  }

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
  PageView shown_{};
  bool due_ = false;  // shown_ is still to be shown
  std::vector<Press> pressed_;
  sound::Signal signal_{0};
  const run::Beam* beam_ = nullptr;  // the run's, for the sound
  std::vector<sound::Sample> walk_;
  std::unique_ptr<Phosphor> phosphor_;
  int phosphor_ms_ = 0;
  run::PanelValues panel_;  // the front panel the page shows
  bool panel_shown_ = false;
  std::unique_ptr<light::BeamPicture> beam_picture_;  // while the page's beam is on
  int beam_afterglow_ms_ = 0;
  run::Pacer::Clock::time_point beam_last_{};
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

}  // namespace displays

// What the page's script calls, between frames.
extern "C" {

// The page of the turn's last frame, shown (page_frame asks for it).
EMSCRIPTEN_KEEPALIVE void ondrivex_show() { displays::Web::show_due(); }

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
