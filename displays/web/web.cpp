// Web backend: the visual page on a canvas in a browser page, keys from the
// page's key events and its front panel.
//   implements: open, present (the page's RGBA to the page script, changed
//     rows only), poll (the tokens the page queued: key script tokens, so a
//     key, a panel button and a scripted run type alike), wait_until (gives
//     the browser its loop back until the retrace tick), close
//   limitations: WebAssembly with emscripten's ASYNCIFY, so that the
//     program's own loop can yield at the retrace; an unpaced run still
//     yields every few milliseconds so that the page stays alive
//   configuration: the page's query (keys, frames, fps, 87), made into options by web/shell.html
//   dependencies: emscripten; the page script web/ondrivex.js
#include <emscripten.h>

#include <chrono>

#include "displays/displays.h"
#include "displays/page_rgba.h"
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
  PageToRgba rgba_;
  sound::Signal signal_{0};
  std::vector<sound::Sample> walk_;
  Clock::time_point last_yield_{};
};

}  // namespace

bool web_built() { return true; }
bool web_available(std::string&) { return true; }
std::unique_ptr<run::Display> make_web() { return std::make_unique<Web>(); }
void web_ended(int code) { page_ended(code); }

}  // namespace displays
