// Window backend: the visual page in a desktop window with SDL2.
//   implements: open (window "Ondrivex", 4:3 like the monitor the mode was
//     made for, resizable, letterboxed), present (integer nearest-neighbour
//     scale, then one linear scale to the window: sharp at any size), poll
//     (SDL key and text events as PC keystrokes; Ctrl+Pause is the break,
//     Alt+Enter toggles full screen, F12 asks the run for a picture,
//     whose file name (or why it failed) the title shows for a few seconds; closing the
//     window ends the program as Esc does), close
//   limitations: vsync only where the display refreshes at least as fast as
//     the retrace clock (70 Hz); below that, frames are paced by the clock alone
//   configuration: --scale N, --square-pixels, --fullscreen, --phosphor MS,
//     --sound (the trace as sound on the audio device: live_sound.h)
//   dependencies: SDL2 (libsdl2-dev)
#include <SDL.h>
#include <SDL_syswm.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "displays/backend.h"
#include "displays/page_rgba.h"
#include "displays/phosphor.h"
#include "displays/window/live_sound.h"
#include "displays/window/prescale.h"
#include "displays/window/window_keys.h"

namespace displays {
namespace {

using pc::Keystroke;
using pc::PAGE_HEIGHT;
using pc::PAGE_WIDTH;
using pc::PageView;

constexpr int MAX_DEFAULT_W = 1280, MAX_DEFAULT_H = 960;
constexpr int MAX_PRESCALE = 4;  // the largest whole-number prescale of the page
// The title says how to end, since nothing on the page does.
constexpr const char* TITLE = "Ondrivex - Esc ends, Ctrl+Break breaks off";
constexpr auto NOTICE_TIME = std::chrono::seconds(4);  // a notice in the title

struct WindowOptions {
  int scale = 0;               // page scale; 0 picks the largest that fits the desktop
  bool square_pixels = false;  // 1:1 pixels instead of the monitor's 4:3
  bool fullscreen = false;     // start full screen
  int phosphor_ms = 0;         // the afterglow's time constant; 0: the page alone
  bool sound = false;          // play the trace as sound
};

bool set(const char* name) { return std::getenv(name) != nullptr && *std::getenv(name) != '\0'; }

#if ONDRIVEX_HAS_X11
using XDisplay = ::Display;
using XWindow = ::Window;
#else
using XDisplay = void;
using XWindow = unsigned long;
#endif

// What the run does should the display go away under it; set while a window is open.
std::function<void(const std::string&)> g_lost;

#if ONDRIVEX_HAS_X11
// Xlib's call when the connection to the X server breaks. It must not
// return (Xlib would end the process): the run finishes its outputs and
// ends there.
int x_connection_lost(XDisplay* x) {
  const char* name = x != nullptr ? DisplayString(x) : nullptr;
  const std::string why = std::string("the connection to the X server") +
                          (name != nullptr ? std::string(" at ") + name : "") + " broke";
  if (g_lost) g_lost(why);
  std::fprintf(stderr, "ondrivex: %s\n", why.c_str());
  std::_Exit(69);  // as the run would have
}
#endif

// Why the desktop the environment names could not be reached (a dead X
// server, a forwarded display that is gone, no compositor).
std::string unreachable_desktop(const std::string& detail) {
  if (set("DISPLAY")) {
    return std::string("cannot reach the X server at DISPLAY=") + std::getenv("DISPLAY") + " (" +
           detail + ")";
  }
  if (set("WAYLAND_DISPLAY")) {
    return std::string("cannot reach the Wayland compositor at WAYLAND_DISPLAY=") +
           std::getenv("WAYLAND_DISPLAY") + " (" + detail + ")";
  }
  return "cannot open the window (" + detail + ")";
}

bool window_available(std::string& why) {
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return true;
  why = "no desktop to open a window on (DISPLAY is not set)";
  return false;
}

class Window final : public run::Display {
 public:
  explicit Window(const WindowOptions& options)
      : options_(options),
        phosphor_(options.phosphor_ms > 0 ? std::make_unique<Phosphor>(options.phosphor_ms)
                                          : nullptr) {}
  ~Window() override { close(); }

  run::Opened open(const run::Setup& setup) override {
    std::string why;
    g_lost = setup.lost_now;
    if (!take(setup.retrace_hz, why)) {
      close();
      return run::Opened::refused(why);
    }
    return run::Opened::taken();
  }

  // The window: false with the reason (the caller gives back what was taken).
  bool take(double retrace_hz, std::string& why) {
    if (!window_available(why)) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the stop signals are the run's break
    if (!set("SDL_VIDEODRIVER") && !set("WAYLAND_DISPLAY")) {
      SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // only the display that is there: no probing noise
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      why = unreachable_desktop(SDL_GetError());
      return false;
    }
    video_ = true;
#if ONDRIVEX_HAS_X11
    if (driver_is("x11")) XSetIOErrorHandler(x_connection_lost);
#endif
    // Drivers that draw nowhere a person can see do not count as a display,
    // unless asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !set("SDL_VIDEODRIVER")) {
      why = unreachable_desktop("SDL found only its " + driver + " driver");
      return false;
    }
    // Aspect of the picture on the screen: the monitor's 4:3, or the page's own pixels.
    aspect_w_ = options_.square_pixels ? PAGE_WIDTH : 4;
    aspect_h_ = options_.square_pixels ? PAGE_HEIGHT : 3;
    int w = 0, h = 0;
    initial_size(w, h);
    window_ = SDL_CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
      why = std::string("cannot open the window: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowMinimumSize(window_, 160, 120);
    SDL_DisplayMode mode{};
    const bool fast_display =
        SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 &&
        mode.refresh_rate >= retrace_hz && retrace_hz > 0;
    const Uint32 vsync = fast_display ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer_ = SDL_CreateRenderer(window_, -1,
                                   SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
    if (renderer_ == nullptr)
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE | vsync);
    if (renderer_ == nullptr) {
      why = std::string("cannot draw in the window: ") + SDL_GetError();
      return false;
    }
    // After the renderer, which may make the window anew.
    if (options_.fullscreen) set_fullscreen(true);
    SDL_StartTextInput();
    if (options_.sound) {
      std::string reason;
      sound_ = LiveSound::open(retrace_hz, reason);
      if (!sound_)
        std::fprintf(stderr, "ondrivex: no sound (%s); the picture goes on\n", reason.c_str());
    }
    return true;
  }

  void present(const run::Frame& frame) override {
    const PageView& page = frame.page;
    has_last_ = true;
    if (!frame.notice.empty()) notice(frame.notice);
    if (notice_until_ != std::chrono::steady_clock::time_point{} &&
        std::chrono::steady_clock::now() >= notice_until_) {
      notice_until_ = {};
      SDL_SetWindowTitle(window_, TITLE);
    }
    if (sound_) sound_->frame(page.path);
    Dirty dirty = rgba_.update(page);
    if (phosphor_) {  // every pixel may be fading: the whole picture changes
      phosphor_->show(rgba_.pixels(), std::chrono::steady_clock::now());
      dirty = {0, 0, PAGE_WIDTH, PAGE_HEIGHT};
    }
    upload(dirty);
    draw();
  }

  run::Input poll() override {
    run::Input input;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          input.closed = true;
          break;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_CLOSE) input.closed = true;
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
              e.window.event == SDL_WINDOWEVENT_EXPOSED) {
            if (has_last_) draw();  // at once: no stale or black frame after a resize
          }
          break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
          texture_ready_ = false;  // made and filled anew at the next draw
          if (has_last_) draw();
          break;
        case SDL_KEYDOWN: {
          const auto t =
              window_keys::key_down(e.key.keysym.sym, e.key.keysym.scancode, e.key.keysym.mod);
          if (t.action == window_keys::Action::KEY) {
            input.presses.emplace_back(t.key);
            if (e.key.keysym.sym == SDLK_F12 && e.key.repeat == 0) input.picture = true;
          } else if (t.action == window_keys::Action::BREAK) {
            input.presses.emplace_back(run::BreakKey{});
          } else if (t.action == window_keys::Action::TOGGLE_FULLSCREEN && e.key.repeat == 0) {
            set_fullscreen(!fullscreen_);
          }
          break;
        }
        case SDL_TEXTINPUT:
          for (const Keystroke& k : window_keys::text_input(e.text.text))
            input.presses.emplace_back(k);
          break;
        default:
          break;
      }
    }
    return input;
  }

  void close() override {
    sound_.reset();
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (video_) {
#if ONDRIVEX_HAS_X11
      if (driver_is("x11")) XSetIOErrorHandler(nullptr);
#endif
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      SDL_Quit();
      video_ = false;
    }
    g_lost = nullptr;
  }

 private:
  // A line in the title for a few seconds.
  void notice(std::string_view text) {
    SDL_SetWindowTitle(window_, ("Ondrivex - " + std::string(text)).c_str());
    notice_until_ = std::chrono::steady_clock::now() + NOTICE_TIME;
  }

  static bool driver_is(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string_view(driver) == name;
  }

  // The largest picture shape up to 1280 x 960 that fits the desktop, or --scale N.
  void initial_size(int& w, int& h) const {
    SDL_Rect usable{0, 0, MAX_DEFAULT_W, MAX_DEFAULT_H};
    SDL_GetDisplayUsableBounds(0, &usable);
    if (options_.scale > 0) {
      auto size = [&](int scale, int& sw, int& sh) {
        sw = PAGE_WIDTH * scale;
        sh = options_.square_pixels ? PAGE_HEIGHT * scale : sw * 3 / 4;
      };
      int scale = options_.scale;
      size(scale, w, h);
      if (w <= usable.w && h <= usable.h) return;
      while (scale > 1 && (w > usable.w || h > usable.h)) size(--scale, w, h);
      std::fprintf(stderr,
                   "ondrivex: the window at scale %d (%d x %d) does not fit the desktop (%d x %d);"
                   " it opens at scale %d\n",
                   options_.scale, PAGE_WIDTH * options_.scale,
                   options_.square_pixels ? PAGE_HEIGHT * options_.scale
                                          : PAGE_WIDTH * options_.scale * 3 / 4,
                   usable.w, usable.h, scale);
      return;
    }
    w = std::min({MAX_DEFAULT_W, usable.w, usable.h * aspect_w_ / aspect_h_});
    w = std::max(w, 320);
    h = w * aspect_h_ / aspect_w_;
  }

  // Full screen is the window manager's to grant. Without one the request
  // would go unanswered while SDL drew for the desktop's size, so the window
  // (which has no border then) is placed over the whole desktop, which the X
  // server grants as it is.
  void set_fullscreen(bool on) {
    fullscreen_ = on;
    XDisplay* x = nullptr;
    XWindow w = 0;
    if (has_window_manager(x, w)) {
      SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      return;
    }
#if ONDRIVEX_HAS_X11
    if (on) {
      SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_Rect r = windowed_;
    if (on) SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &r);
    XMoveResizeWindow(x, w, r.x, r.y, static_cast<unsigned>(r.w), static_cast<unsigned>(r.h));
    XFlush(x);
#endif
  }

  // Whether a window manager runs; where none does, the X connection and
  // window to place the window with.
  bool has_window_manager(XDisplay*& x, XWindow& w) const {
#if ONDRIVEX_HAS_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
      // An EWMH window manager announces itself on the root window.
      x = info.info.x11.display;
      w = info.info.x11.window;
      const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
      if (check == None) return false;
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      const bool found =
          XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type,
                             &format, &items, &after, &data) == Success &&
          type != None && items > 0;
      if (data != nullptr) XFree(data);
      return found;
    }
#endif
    return true;  // elsewhere (Wayland) the compositor always answers
  }

  // The picture's place in the window: the largest of its shape that fits.
  SDL_Rect picture_rect(int ow, int oh) const {
    int pw = ow, ph = ow * aspect_h_ / aspect_w_;
    if (ph > oh) {
      ph = oh;
      pw = oh * aspect_w_ / aspect_h_;
    }
    return {(ow - pw) / 2, (oh - ph) / 2, pw, ph};
  }

  // What the window shows of the page: the page itself, or its afterglow.
  const uint32_t* shown_pixels() const { return phosphor_ ? phosphor_->pixels() : rgba_.pixels(); }

  // Brings the texture up to the picture: the page prescaled by the largest
  // whole numbers that fit (on the processor, only where it changed), so
  // that the one linear scale of the draw blends just one row or column at
  // each edge of a page pixel.
  void upload(Dirty dirty) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect picture = picture_rect(ow, oh);
    // Up to MAX_PRESCALE: beyond it the linear scale's blend of one texel
    // at each pixel's edge is too narrow to see, while the texture would
    // grow with the window (a 5000-pixel window would take 60 MB twice).
    const int kx = std::clamp(picture.w / PAGE_WIDTH, 1, MAX_PRESCALE);
    const int ky = std::clamp(picture.h / PAGE_HEIGHT, 1, MAX_PRESCALE);
    if (!texture_ready_ || kx != prescale_.kx() || ky != prescale_.ky()) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      prescale_.resize(kx, ky);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   prescale_.width(), prescale_.height());
      if (texture_ == nullptr) return;
      SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
      texture_ready_ = true;
      dirty = {0, 0, PAGE_WIDTH, PAGE_HEIGHT};
    }
    if (dirty.empty()) return;
    const Dirty scaled = prescale_.update(shown_pixels(), dirty);
    const SDL_Rect rect = {scaled.x0, scaled.y0, scaled.x1 - scaled.x0, scaled.y1 - scaled.y0};
    SDL_UpdateTexture(
        texture_, &rect,
        prescale_.pixels() + static_cast<size_t>(scaled.y0) * prescale_.width() + scaled.x0,
        prescale_.width() * 4);
  }

  // One pass: the prescaled page, linearly, to the picture; letterboxed in black.
  void draw() {
    upload({});  // a resize may ask for another whole-number scale
    if (texture_ == nullptr) return;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect picture = picture_rect(ow, oh);
    if (picture.w != ow ||
        picture.h != oh) {  // the bars; a picture that fills the window covers all
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
    }
    SDL_RenderCopy(renderer_, texture_, nullptr, &picture);
    SDL_RenderPresent(renderer_);
  }

  WindowOptions options_;
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the prescaled picture
  bool texture_ready_ = false;
  Prescale prescale_;
  std::unique_ptr<Phosphor> phosphor_;  // with --phosphor MS
  std::unique_ptr<LiveSound> sound_;    // with --sound, where the audio device opened
  int aspect_w_ = 4, aspect_h_ = 3;
  PageToRgba rgba_;
  bool has_last_ = false;  // a page was presented: a resize draws it again
  std::chrono::steady_clock::time_point notice_until_{};  // the title is back to TITLE after it
  bool fullscreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};  // where the window was before a full screen of our own
};

}  // namespace

const Maker& window_maker() {
  static const Maker maker{window_available,
                           [](const Settings& s) -> std::unique_ptr<run::Display> {
                             WindowOptions o;
                             o.scale = static_cast<int>(s.number("--scale"));
                             o.square_pixels = s.has("--square-pixels");
                             o.fullscreen = s.has("--fullscreen");
                             o.phosphor_ms = static_cast<int>(s.number("--phosphor"));
                             o.sound = s.has("--sound");
                             return std::make_unique<Window>(o);
                           }};
  return maker;
}

}  // namespace displays
