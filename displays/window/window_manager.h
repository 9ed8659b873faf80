// The desktop around the window, where SDL does not reach: whether a
// window manager runs (full screen is its to grant; without one the window
// is placed over the desktop itself), whether the X server renders GL on a
// GPU, and the end of the run should the X server go away. On X11 through
// libX11, opened while the program runs (SDL has loaded it already);
// elsewhere (Wayland) the compositor answers for all of it.
#pragma once

#include <functional>
#include <string>

#include "displays/window/sdl_library.h"

namespace displays {

class WindowManager {
 public:
  // The desktop of `window`.
  WindowManager(const SdlLibrary& sdl, SDL_Window* window);

  // Whether a window manager runs, to grant full screen.
  bool present() const;
  // Without a window manager: the window placed at `r` as it is.
  void place(const SDL_Rect& r) const;
  // False where the X server cannot render for its clients (no DRI: Xvfb,
  // a remote X, a virtual machine's plain framebuffer), so that any GL is
  // the processor's; true where that is not known.
  bool may_have_gpu() const;

  // From now on a broken connection to the X server calls `lost` with why,
  // which does not return; until `forget_loss`.
  static void on_loss(const SdlLibrary& sdl, std::function<void(const std::string&)> lost);
  static void forget_loss();

  struct X11;  // libX11's functions, as this file calls them

 private:
  const X11* x11_ = nullptr;  // on X11 only
  void* display_ = nullptr;   // the X connection
  unsigned long window_ = 0;  // the X window
};

}  // namespace displays
