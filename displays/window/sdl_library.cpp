// SDL2 opened and bound while the program runs.
#include "displays/window/sdl_library.h"

#include <cstdlib>

#include "run/run_time_library.h"

namespace displays {
namespace {

// The oldest SDL2 with every function of the table (SDL_SetTextureScaleMode).
constexpr SDL_version OLDEST = {2, 0, 12};

// The library's file name. A build with tests lets them point it at one
// that does not exist, to see the run without SDL2 on a machine that has it.
const char* library_name() {
#if ONDRIVEX_TEST_HOOKS
  const char* name = std::getenv("ONDRIVEX_TEST_SDL_LIBRARY");
  if (name != nullptr && *name != '\0') return name;
#endif
  return "libSDL2-2.0.so.0";
}

struct Loaded {
  SdlLibrary table;
  bool ok = false;
  std::string why;
};

Loaded load() {
  Loaded out;
  const char* name = library_name();
  std::string error;
  void* library = run::open_library(name, error);
  if (library == nullptr) {
    out.why =
        "the window needs SDL2, which is not installed (" + error + "); install " + SDL_PACKAGE;
    return out;
  }
  std::string missing;
#define ONDRIVEX_SDL_BIND(name) run::bind(library, "SDL_" #name, out.table.name, missing);
  ONDRIVEX_SDL_FUNCTIONS(ONDRIVEX_SDL_BIND)
#undef ONDRIVEX_SDL_BIND
  SDL_version have{};
  if (missing.empty()) out.table.GetVersion(&have);
  if (!missing.empty() || SDL_VERSIONNUM(have.major, have.minor, have.patch) <
                              SDL_VERSIONNUM(OLDEST.major, OLDEST.minor, OLDEST.patch)) {
    out.why = std::string("the window needs SDL2 ") + std::to_string(OLDEST.major) + "." +
              std::to_string(OLDEST.minor) + "." + std::to_string(OLDEST.patch) +
              " or later, and " + name +
              (missing.empty() ? " is " + std::to_string(have.major) + "." +
                                     std::to_string(have.minor) + "." + std::to_string(have.patch)
                               : " has no " + missing) +
              "; install " + SDL_PACKAGE;
    dlclose(library);
    return out;
  }
  out.ok = true;  // stays loaded for the run
  return out;
}

}  // namespace

const SdlLibrary* load_sdl(std::string& why) {
  static const Loaded loaded = load();
  if (!loaded.ok) why = loaded.why;
  return loaded.ok ? &loaded.table : nullptr;
}

}  // namespace displays
