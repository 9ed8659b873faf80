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
//     --sound (the trace as sound on the audio device: live_sound.h);
//     SDL_RENDER_DRIVER picks the renderer (otherwise the GPU's, or SDL's
//     software renderer where GL would be the processor's)
//   dependencies: SDL2 2.0.12 or later, loaded when the window opens
//     (sdl_library.h: libsdl2-2.0-0 to run, libsdl2-dev to build)
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "displays/backend.h"
#include "displays/page_rgba.h"
#include "displays/phosphor.h"
#include "displays/window/live_sound.h"
#include "displays/window/prescale.h"
#include "displays/window/sdl_library.h"
#include "displays/window/window_icon.h"
#include "displays/window/window_keys.h"
#include "displays/window/window_manager.h"
#include "light/beam_picture.h"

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
constexpr int ICON_SIZE = 64;
// The beam is drawn at the picture's size up to this width; a larger
// picture scales it (linearly) the rest of the way.
constexpr int MAX_BEAM_WIDTH = 1920;

struct WindowOptions {
  int scale = 0;               // page scale; 0 picks the largest that fits the desktop
  bool square_pixels = false;  // 1:1 pixels instead of the monitor's 4:3
  bool fullscreen = false;     // start full screen
  int phosphor_ms = 0;         // the afterglow's time constant; 0: the page alone
  bool sound = false;          // play the trace as sound
  bool beam = false;           // the trace as a scope's beam
  int beam_afterglow_ms = light::DEFAULT_AFTERGLOW_MS;
};

bool set(const char* name) { return std::getenv(name) != nullptr && *std::getenv(name) != '\0'; }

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

// While SDL starts (it may wait on an X server that does not answer, or on
// a D-Bus session being started), nothing polls the run's break: a stop
// signal then ends the run at once, as the break would (no output has
// begun yet, so none is left unfinished).
class StartingSignals {
 public:
  StartingSignals() {
    for (size_t i = 0; i < std::size(SIGNALS); ++i) {
      struct sigaction sa {};
      sa.sa_handler = on_signal;
      sigemptyset(&sa.sa_mask);
      sigaction(SIGNALS[i], &sa, &old_[i]);
    }
  }
  ~StartingSignals() {
    for (size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], &old_[i], nullptr);
  }
  StartingSignals(const StartingSignals&) = delete;
  StartingSignals& operator=(const StartingSignals&) = delete;

 private:
  static constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  static void on_signal(int) {
    constexpr char BREAK[] = "^C\n";
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, BREAK, sizeof BREAK - 1);
    _exit(255);
  }
  struct sigaction old_[std::size(SIGNALS)];
};

// Whether a GL renderer draws on the processor (Mesa's llvmpipe, softpipe
// or swrast): there SDL's own software renderer gives the same picture for
// a fraction of the processor and memory.
bool gl_in_software(const SdlLibrary& sdl, SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (sdl.GetRendererInfo(renderer, &info) != 0 || info.name == nullptr ||
      std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned);
  constexpr unsigned GL_RENDERER = 0x1F01;
  auto get_string = reinterpret_cast<GetString>(sdl.GL_GetProcAddress("glGetString"));
  const unsigned char* name = get_string != nullptr ? get_string(GL_RENDERER) : nullptr;
  if (name == nullptr) return false;
  const std::string_view renderer_name(reinterpret_cast<const char*>(name));
  for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
    if (renderer_name.find(soft) != std::string_view::npos) return true;
  }
  return false;
}

bool display_here() { return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER"); }

bool window_available(std::string& why) {
  if (!display_here()) {
    why = "no display to open a window on (DISPLAY is not set)";
    return false;
  }
  return load_sdl(why) != nullptr;  // SDL2 missing: no window, though a display is here
}

class Window final : public run::Display {
 public:
  explicit Window(const WindowOptions& options)
      : options_(options),
        phosphor_(options.phosphor_ms > 0 && !options.beam
                      ? std::make_unique<Phosphor>(options.phosphor_ms)
                      : nullptr) {}
  ~Window() override { close(); }

  run::Opened open(const run::Setup& setup) override {
    std::string why;
    lost_ = setup.lost_now;
    beam_ = setup.beam;
    if (!take(setup.retrace_hz, why)) {
      close();
      return run::Opened::refused(why);
    }
    return run::Opened::taken();
  }

  // The window: false with the reason (the caller gives back what was taken).
  bool take(double retrace_hz, std::string& why) {
    if (!window_available(why)) return false;
    const StartingSignals signals;
    sdl_ = load_sdl(why);
    if (sdl_ == nullptr) return false;
    const SdlLibrary& sdl = *sdl_;
    sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the stop signals are the run's break
    if (!set("SDL_VIDEODRIVER") && !set("WAYLAND_DISPLAY")) {
      sdl.SetHint(SDL_HINT_VIDEODRIVER, "x11");  // only the display that is there: no probing noise
    }
    // The window's class (X11) and app id (Wayland) are the desktop entry's
    // name, so that a dock puts the window under its launcher.
    setenv("SDL_VIDEO_X11_WMCLASS", ONDRIVEX_APP_ID, 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", ONDRIVEX_APP_ID, 0);
    if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
      why = unreachable_desktop(sdl.GetError());
      return false;
    }
    video_ = true;
    WindowManager::on_loss(sdl, lost_);
    // Drivers that draw nowhere a person can see do not count as a display,
    // unless asked for by name.
    const std::string driver = sdl.GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && !set("SDL_VIDEODRIVER")) {
      why = unreachable_desktop("SDL found only its " + driver + " driver");
      return false;
    }
    // Aspect of the picture on the screen: the monitor's 4:3, or the page's own pixels.
    aspect_w_ = options_.square_pixels ? PAGE_WIDTH : 4;
    aspect_h_ = options_.square_pixels ? PAGE_HEIGHT : 3;
    int w = 0, h = 0;
    initial_size(w, h);
    // Hidden until it can draw, so that it is shown once, as it will stay.
    window_ = sdl.CreateWindow(TITLE, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
      why = std::string("cannot open the window: ") + sdl.GetError();
      return false;
    }
    sdl.SetWindowMinimumSize(window_, 160, 120);
    set_icon();
    if (!make_renderer(retrace_hz, why)) return false;
    // After the renderer, which may make the window anew.
    manager_ = std::make_unique<WindowManager>(sdl, window_);
    sdl.ShowWindow(window_);
    if (options_.fullscreen) set_fullscreen(true);
    sdl.StartTextInput();
    if (options_.sound) {
      std::string reason;
      sound_ = LiveSound::open(sdl, retrace_hz, reason);
      if (!sound_)
        std::fprintf(stderr, "ondrivex: no sound (%s); the picture goes on\n", reason.c_str());
    }
    return true;
  }

  void present(const run::Frame& frame) override {
    const PageView& page = frame.page;
    if (!frame.notice.empty()) notice(frame.notice);
    has_last_ = true;
    if (notice_until_ != std::chrono::steady_clock::time_point{} &&
        std::chrono::steady_clock::now() >= notice_until_) {
      notice_until_ = {};
      sdl_->SetWindowTitle(window_, TITLE);
    }
    if (sound_ && beam_ != nullptr) sound_->frame(beam_->shown(), beam_->center());
    if (options_.beam) {
      present_beam(page);
      return;
    }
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
    while (sdl_->PollEvent(&e)) {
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
    manager_.reset();
    if (texture_ != nullptr) sdl_->DestroyTexture(texture_);
    if (renderer_ != nullptr) sdl_->DestroyRenderer(renderer_);
    if (window_ != nullptr) sdl_->DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (video_) {
      WindowManager::forget_loss();
      sdl_->QuitSubSystem(SDL_INIT_VIDEO);
      sdl_->Quit();
      video_ = false;
    }
    lost_ = nullptr;
  }

 private:
  // A line in the title for a few seconds.
  void notice(std::string_view text) {
    sdl_->SetWindowTitle(window_, ("Ondrivex - " + std::string(text)).c_str());
    notice_until_ = std::chrono::steady_clock::now() + NOTICE_TIME;
  }

  // The renderer: the GPU's where there is one; SDL's software renderer
  // where GL would be drawn by the processor anyway, which is several
  // times lighter. SDL_RENDER_DRIVER chooses instead.
  bool make_renderer(double retrace_hz, std::string& why) {
    const SdlLibrary& sdl = *sdl_;
    SDL_DisplayMode mode{};
    const bool fast_display =
        sdl.GetCurrentDisplayMode(sdl.GetWindowDisplayIndex(window_), &mode) == 0 &&
        mode.refresh_rate >= retrace_hz && retrace_hz > 0;
    const Uint32 vsync = fast_display ? SDL_RENDERER_PRESENTVSYNC : 0;
    const bool chosen = set("SDL_RENDER_DRIVER");
    bool software = !chosen && !WindowManager(sdl, window_).may_have_gpu();
    if (!software) {
      renderer_ = sdl.CreateRenderer(window_, -1,
                                     SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
      if (renderer_ != nullptr && !chosen && gl_in_software(sdl, renderer_)) {
        sdl.DestroyRenderer(renderer_);
        renderer_ = nullptr;
        software = true;
      }
    }
    if (renderer_ == nullptr) {
      // Straight to the window's own pixels (X11's shared memory), not
      // through a GL texture of the window's size.
      if (software && !set("SDL_FRAMEBUFFER_ACCELERATION"))
        sdl.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      renderer_ = sdl.CreateRenderer(
          window_, -1, (software ? SDL_RENDERER_SOFTWARE : 0) | SDL_RENDERER_TARGETTEXTURE | vsync);
    }
    if (renderer_ == nullptr) {
      why = std::string("cannot draw in the window: ") + sdl.GetError();
      return false;
    }
    return true;
  }

  void set_icon() {
    std::vector<uint32_t> pixels = window_icon(ICON_SIZE);
    SDL_Surface* icon = sdl_->CreateRGBSurfaceWithFormatFrom(
        pixels.data(), ICON_SIZE, ICON_SIZE, 32, ICON_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;  // the desktop's default icon then
    sdl_->SetWindowIcon(window_, icon);
    sdl_->FreeSurface(icon);
  }

  // The largest picture shape up to 1280 x 960 that fits the desktop, or --scale N.
  void initial_size(int& w, int& h) const {
    SDL_Rect usable{0, 0, MAX_DEFAULT_W, MAX_DEFAULT_H};
    sdl_->GetDisplayUsableBounds(0, &usable);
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
                   "ondrivex: the window at scale %d (%d x %d) does not fit the display (%d x %d);"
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
    if (manager_->present()) {
      sdl_->SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      return;
    }
    if (on) {
      sdl_->GetWindowPosition(window_, &windowed_.x, &windowed_.y);
      sdl_->GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    SDL_Rect r = windowed_;
    if (on) sdl_->GetDisplayBounds(sdl_->GetWindowDisplayIndex(window_), &r);
    manager_->place(r);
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
    sdl_->GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect picture = picture_rect(ow, oh);
    // Up to MAX_PRESCALE: beyond it the linear scale's blend of one texel
    // at each pixel's edge is too narrow to see, while the texture would
    // grow with the window (a 5000-pixel window would take 60 MB twice).
    const int kx = std::clamp(picture.w / PAGE_WIDTH, 1, MAX_PRESCALE);
    const int ky = std::clamp(picture.h / PAGE_HEIGHT, 1, MAX_PRESCALE);
    if (!texture_ready_ || kx != prescale_.kx() || ky != prescale_.ky()) {
      if (texture_ != nullptr) sdl_->DestroyTexture(texture_);
      prescale_.resize(kx, ky);
      texture_ =
          sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              prescale_.width(), prescale_.height());
      if (texture_ == nullptr) return;
      sdl_->SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
      texture_ready_ = true;
      dirty = {0, 0, PAGE_WIDTH, PAGE_HEIGHT};
    }
    if (dirty.empty()) return;
    const Dirty scaled = prescale_.update(shown_pixels(), dirty);
    const SDL_Rect rect = {scaled.x0, scaled.y0, scaled.x1 - scaled.x0, scaled.y1 - scaled.y0};
    sdl_->UpdateTexture(
        texture_, &rect,
        prescale_.pixels() + static_cast<size_t>(scaled.y0) * prescale_.width() + scaled.x0,
        prescale_.width() * 4);
  }

  // The beam's picture at the picture's size (up to MAX_BEAM_WIDTH), by the
  // real time since the last page, into a texture of its size.
  void present_beam(const PageView& page) {
    const auto now = std::chrono::steady_clock::now();
    const double dt_ms =
        beam_shown_ ? std::chrono::duration<double, std::milli>(now - beam_last_).count() : 0.0;
    beam_last_ = now;
    beam_shown_ = true;
    if (!beam_texture_fits()) return;
    beam_picture_->show(page, beam_ != nullptr ? beam_->shown() : pc::Path{}, dt_ms);
    const pc::Rect c = beam_picture_->changed();
    if (!c.empty()) {
      const SDL_Rect rect{c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0};
      sdl_->UpdateTexture(
          texture_, &rect,
          beam_picture_->pixels() + static_cast<size_t>(c.y0) * beam_picture_->width() + c.x0,
          beam_picture_->width() * 4);
    }
    draw();
  }

  // The beam's picture and texture at the size the window's picture asks
  // for; a new size starts the picture again, dark.
  bool beam_texture_fits() {
    int ow = 0, oh = 0;
    sdl_->GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect picture = picture_rect(ow, oh);
    int w = std::max(1, picture.w), h = std::max(1, picture.h);
    if (w > MAX_BEAM_WIDTH) {
      h = static_cast<int>(static_cast<int64_t>(h) * MAX_BEAM_WIDTH / w);
      w = MAX_BEAM_WIDTH;
    }
    if (texture_ready_ && beam_picture_ && beam_picture_->width() == w &&
        beam_picture_->height() == h) {
      return texture_ != nullptr;
    }
    if (texture_ != nullptr) sdl_->DestroyTexture(texture_);
    if (beam_picture_) {
      beam_picture_->resize(w, h);
    } else {
      beam_picture_ = std::make_unique<light::BeamPicture>(w, h, options_.beam_afterglow_ms);
    }
    texture_ =
        sdl_->CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (texture_ == nullptr) return false;
    sdl_->SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
    sdl_->UpdateTexture(texture_, nullptr, beam_picture_->pixels(), w * 4);  // dark until a page
    texture_ready_ = true;
    return true;
  }

  // One pass: the prescaled page, linearly, to the picture; letterboxed in black.
  void draw() {
    if (options_.beam) {
      if (!beam_texture_fits()) return;  // a resize: dark until the next page
    } else {
      upload({});  // a resize may ask for another whole-number scale
    }
    if (texture_ == nullptr) return;
    int ow = 0, oh = 0;
    sdl_->GetRendererOutputSize(renderer_, &ow, &oh);
    const SDL_Rect picture = picture_rect(ow, oh);
    if (picture.w != ow ||
        picture.h != oh) {  // the bars; a picture that fills the window covers all
      sdl_->SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      sdl_->RenderClear(renderer_);
    }
    sdl_->RenderCopy(renderer_, texture_, nullptr, &picture);
    sdl_->RenderPresent(renderer_);
  }

  WindowOptions options_;
  const SdlLibrary* sdl_ = nullptr;               // once open has loaded it
  std::function<void(const std::string&)> lost_;  // Setup::lost_now
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  std::unique_ptr<WindowManager> manager_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;  // the prescaled picture
  bool texture_ready_ = false;
  Prescale prescale_;
  std::unique_ptr<Phosphor> phosphor_;                // with --phosphor MS
  std::unique_ptr<light::BeamPicture> beam_picture_;  // with --beam
  std::chrono::steady_clock::time_point beam_last_{};
  bool beam_shown_ = false;
  const run::Beam* beam_ = nullptr;   // the run's, for the sound
  std::unique_ptr<LiveSound> sound_;  // with --sound, where the audio device opened
  int aspect_w_ = 4, aspect_h_ = 3;
  PageToRgba rgba_;
  bool has_last_ = false;  // a page was presented: a resize draws it again
  std::chrono::steady_clock::time_point notice_until_{};  // the title is back to TITLE after it
  bool fullscreen_ = false;
  SDL_Rect windowed_{0, 0, 0, 0};  // where the window was before a full screen of our own
};

}  // namespace

const Maker& window_maker() {
  static const Maker maker{
      window_available,
      [](const Settings& s) -> std::unique_ptr<run::Display> {
        WindowOptions o;
        o.scale = static_cast<int>(s.number("--scale"));
        o.square_pixels = s.has("--square-pixels");
        o.fullscreen = s.has("--fullscreen");
        o.phosphor_ms = static_cast<int>(s.number("--phosphor"));
        o.sound = s.has("--sound");
        o.beam = s.has("--beam");
        o.beam_afterglow_ms = static_cast<int>(s.number("--phosphor", light::DEFAULT_AFTERGLOW_MS));
        return std::make_unique<Window>(o);
      },
      nullptr, display_here};
  return maker;
}

}  // namespace displays
