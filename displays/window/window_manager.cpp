// The window manager, the X server's rendering and its loss, through libX11.
#include "displays/window/window_manager.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "run/run_time_library.h"

namespace displays {

#if defined(SDL_VIDEO_DRIVER_X11)
#define ONDRIVEX_X11_FUNCTIONS(F) \
  F(XSetIOErrorHandler)           \
  F(XInternAtom) F(XGetWindowProperty) F(XFree) F(XMoveResizeWindow) F(XFlush) F(XQueryExtension)

struct WindowManager::X11 {
#define ONDRIVEX_X11_FIELD(name) decltype(&::name) name = nullptr;
  ONDRIVEX_X11_FUNCTIONS(ONDRIVEX_X11_FIELD)
#undef ONDRIVEX_X11_FIELD
};
#else
struct WindowManager::X11 {};
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool driver_is(const SdlLibrary& sdl, std::string_view name) {
  const char* driver = sdl.GetCurrentVideoDriver();
  return driver != nullptr && name == driver;
}

// libX11, the one SDL's X11 driver runs on; nullptr where it cannot be had.
const WindowManager::X11* x11_library() {
  static const auto loaded = []() -> std::pair<WindowManager::X11, bool> {
    WindowManager::X11 x;
    std::string why, missing;
    void* library = run::open_library("libX11.so.6", why);
    if (library == nullptr) return {x, false};
#define ONDRIVEX_X11_BIND(name) run::bind(library, #name, x.name, missing);
    ONDRIVEX_X11_FUNCTIONS(ONDRIVEX_X11_BIND)
#undef ONDRIVEX_X11_BIND
    return {x, missing.empty()};
  }();
  return loaded.second ? &loaded.first : nullptr;
}

// What the run does should the X server go away; set while a window is open.
std::function<void(const std::string&)> g_lost;
bool g_watching = false;

// Xlib's call when the connection to the X server breaks. It must not
// return (Xlib would end the process): the run finishes its outputs and
// ends there.
int x_connection_lost(::Display* x) {
  const char* name = x != nullptr ? DisplayString(x) : nullptr;
  const std::string why = std::string("the connection to the X server") +
                          (name != nullptr ? std::string(" at ") + name : "") + " broke";
  if (g_lost) g_lost(why);
  std::fprintf(stderr, "ondrivex: %s\n", why.c_str());
  std::_Exit(69);  // the run's code for a lost display, should `lost` have returned
}
#endif

}  // namespace

WindowManager::WindowManager([[maybe_unused]] const SdlLibrary& sdl,
                             [[maybe_unused]] SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!sdl.GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  x11_ = x11_library();
  display_ = info.info.x11.display;
  window_ = info.info.x11.window;
#endif
}

bool WindowManager::present() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11_ == nullptr) return true;  // not X11: the compositor always answers
  // An EWMH window manager announces itself on the root window.
  auto* x = static_cast<::Display*>(display_);
  const Atom check = x11_->XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const bool found =
      x11_->XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, AnyPropertyType, &type,
                               &format, &items, &after, &data) == Success &&
      type != None && items > 0;
  if (data != nullptr) x11_->XFree(data);
  return found;
#else
  return true;
#endif
}

void WindowManager::place([[maybe_unused]] const SDL_Rect& r) const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11_ == nullptr) return;
  auto* x = static_cast<::Display*>(display_);
  x11_->XMoveResizeWindow(x, window_, r.x, r.y, static_cast<unsigned>(r.w),
                          static_cast<unsigned>(r.h));
  x11_->XFlush(x);
#endif
}

bool WindowManager::may_have_gpu() const {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (x11_ == nullptr) return true;
  auto* x = static_cast<::Display*>(display_);
  int opcode = 0, event = 0, error = 0;
  return x11_->XQueryExtension(x, "DRI3", &opcode, &event, &error) ||
         x11_->XQueryExtension(x, "DRI2", &opcode, &event, &error);
#else
  return true;
#endif
}

void WindowManager::on_loss([[maybe_unused]] const SdlLibrary& sdl,
                            [[maybe_unused]] std::function<void(const std::string&)> lost) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!driver_is(sdl, "x11")) return;
  const X11* x = x11_library();
  if (x == nullptr) return;
  g_lost = std::move(lost);
  x->XSetIOErrorHandler(x_connection_lost);
  g_watching = true;
#endif
}

void WindowManager::forget_loss() {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!g_watching) return;
  x11_library()->XSetIOErrorHandler(nullptr);
  g_watching = false;
#endif
}

}  // namespace displays
