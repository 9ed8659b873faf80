// SDL2 as the window and its sound call it: one table of its functions,
// bound when the window is chosen (libSDL2-2.0.so.0 is opened then), so
// that the program itself does not link it and a terminal or headless run
// needs no SDL2, nor the X11, Wayland and audio libraries under it.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <string>

namespace displays {

// Every SDL function the window, its desktop handling and its sound call.
#define ONDRIVEX_SDL_FUNCTIONS(F)                                                               \
  F(GetVersion)                                                                                 \
  F(GetError)                                                                                   \
  F(SetHint) F(GetHint) F(InitSubSystem) F(QuitSubSystem) F(Quit) F(GetCurrentVideoDriver)      \
      F(GetCurrentDisplayMode) F(GetDisplayBounds) F(GetDisplayUsableBounds) F(CreateWindow)    \
          F(DestroyWindow) F(SetWindowMinimumSize) F(GetWindowDisplayIndex) F(SetWindowTitle)   \
              F(SetWindowIcon) F(ShowWindow) F(SetWindowFullscreen) F(GetWindowPosition)        \
                  F(GetWindowSize) F(GetWindowWMInfo) F(StartTextInput) F(PollEvent)            \
                      F(CreateRenderer) F(DestroyRenderer) F(GetRendererInfo)                   \
                          F(GetRendererOutputSize) F(CreateTexture) F(DestroyTexture)           \
                              F(SetTextureScaleMode) F(UpdateTexture) F(SetRenderDrawColor)     \
                                  F(RenderClear) F(RenderCopy) F(RenderPresent)                 \
                                      F(GL_GetProcAddress) F(CreateRGBSurfaceWithFormatFrom)    \
                                          F(FreeSurface) F(OpenAudioDevice) F(CloseAudioDevice) \
                                              F(PauseAudioDevice)

struct SdlLibrary {
#define ONDRIVEX_SDL_FIELD(name) decltype(&SDL_##name) name = nullptr;
  ONDRIVEX_SDL_FUNCTIONS(ONDRIVEX_SDL_FIELD)
#undef ONDRIVEX_SDL_FIELD
};

// The package that holds the library, for the message when it is missing.
constexpr const char* SDL_PACKAGE = "libsdl2-2.0-0";

// SDL2, loaded on the first call and kept for the run; nullptr with the
// reason (which names the package to install) in `why`.
const SdlLibrary* load_sdl(std::string& why);

}  // namespace displays
