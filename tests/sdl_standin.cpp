// A stand-in for SDL2 that the window's tests load in its place: it is the
// real SDL2 (a dependency of this library, so every other function is
// SDL2's own), but for a GL renderer on a display that might have a GPU.
// Its renderer of the window, asked for with SDL_RENDERER_ACCELERATED, says
// it is "opengl" and its glGetString(GL_RENDERER) is ONDRIVEX_STANDIN_GL
// (it draws with SDL's software renderer, as Xvfb has no GL driver to
// report a name); the window's system information is not given, so the
// program cannot see that the X server has no direct rendering. Each
// renderer made is logged to ONDRIVEX_STANDIN_LOG as "renderer FLAGS"
// (software, accelerated) and each one destroyed as "destroyed".
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Renderer* g_pretend_gl = nullptr;  // the renderer that says it is GL

template <typename Function>
Function real(const char* name) {
  static void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  return reinterpret_cast<Function>(sdl != nullptr ? dlsym(sdl, name) : nullptr);
}

void note(const char* line) {
  const char* path = std::getenv("ONDRIVEX_STANDIN_LOG");
  if (path == nullptr) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line);
    std::fclose(f);
  }
}

const unsigned char* gl_get_string(unsigned name) {
  constexpr unsigned GL_RENDERER = 0x1F01;
  static const char* renderer = std::getenv("ONDRIVEX_STANDIN_GL");
  return reinterpret_cast<const unsigned char*>(name == GL_RENDERER && renderer ? renderer : "");
}

}  // namespace

extern "C" {

SDL_bool SDL_GetWindowWMInfo(SDL_Window*, SDL_SysWMinfo*) { return SDL_FALSE; }

SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
  const bool accelerated = (flags & SDL_RENDERER_ACCELERATED) != 0;
  note(accelerated                       ? "renderer accelerated"
       : (flags & SDL_RENDERER_SOFTWARE) ? "renderer software"
                                         : "renderer any");
  static const auto create = real<decltype(&SDL_CreateRenderer)>("SDL_CreateRenderer");
  if (!accelerated) return create(window, index, flags);
  SDL_Renderer* r = create(window, -1, (flags & ~SDL_RENDERER_ACCELERATED) | SDL_RENDERER_SOFTWARE);
  g_pretend_gl = r;
  return r;
}

void SDL_DestroyRenderer(SDL_Renderer* renderer) {
  note("destroyed");
  if (renderer == g_pretend_gl) g_pretend_gl = nullptr;
  static const auto destroy = real<decltype(&SDL_DestroyRenderer)>("SDL_DestroyRenderer");
  destroy(renderer);
}

int SDL_GetRendererInfo(SDL_Renderer* renderer, SDL_RendererInfo* info) {
  static const auto get = real<decltype(&SDL_GetRendererInfo)>("SDL_GetRendererInfo");
  const int got = get(renderer, info);
  if (got == 0 && renderer == g_pretend_gl) {
    info->name = "opengl";
    info->flags = (info->flags & ~SDL_RENDERER_SOFTWARE) | SDL_RENDERER_ACCELERATED;
  }
  return got;
}

void* SDL_GL_GetProcAddress(const char* proc) {
  if (std::strcmp(proc, "glGetString") == 0) return reinterpret_cast<void*>(&gl_get_string);
  static const auto get = real<decltype(&SDL_GL_GetProcAddress)>("SDL_GL_GetProcAddress");
  return get(proc);
}

}  // extern "C"
