// FFmpeg's libraries opened and bound while the program runs.
#include "output/ffmpeg_library.h"

#include "run/run_time_library.h"

namespace output {
namespace {

// A library of FFmpeg's: its name, the major version the program was built
// against (its structures are that version's), and the Debian package that
// holds it, which names that version too.
struct Part {
  const char* base;  // "libavformat"
  unsigned major;
  std::string file() const { return std::string(base) + ".so." + std::to_string(major); }
  std::string package() const { return std::string(base) + std::to_string(major); }
};

// libavformat first: its package brings the other two.
const Part FORMAT{"libavformat", LIBAVFORMAT_VERSION_MAJOR};
const Part CODEC{"libavcodec", LIBAVCODEC_VERSION_MAJOR};
const Part UTIL{"libavutil", LIBAVUTIL_VERSION_MAJOR};

struct Loaded {
  FfmpegLibrary table;
  bool ok = false;
  std::string why;
};

// `part`, opened; nullptr with the reason in `why`.
void* open_part(const Part& part, std::string& why) {
  std::string error;
  void* library = run::open_library(part.file().c_str(), error);
  if (library == nullptr) {
    why = "a video needs FFmpeg's " + part.file() + ", which is not installed (" + error +
          "); install " + part.package();
  }
  return library;
}

// Whether the library's own version is the one it is named for.
bool same_major(const Part& part, unsigned version, std::string& why) {
  if (AV_VERSION_MAJOR(version) == part.major) return true;
  why = "a video needs FFmpeg's " + part.file() + ", which here is version " +
        std::to_string(AV_VERSION_MAJOR(version)) + "; install " + part.package();
  return false;
}

Loaded load() {
  Loaded out;
  void* libraries[3] = {};
  const Part* parts[3] = {&FORMAT, &CODEC, &UTIL};
  for (int i = 0; i < 3; ++i) {
    libraries[i] = open_part(*parts[i], out.why);
    if (libraries[i] == nullptr) return out;
  }
  FfmpegLibrary& t = out.table;
  std::string missing;
  const Part* lacking = nullptr;
  // Binds `function` in the library of `i`; the first missing names its library.
  auto bind = [&](int i, auto& function, const char* symbol) {
    if (!run::bind(libraries[i], symbol, function, missing) && lacking == nullptr) {
      lacking = parts[i];
    }
  };
#define ONDRIVEX_AV_FORMAT(name) bind(0, t.name, #name);
#define ONDRIVEX_AV_CODEC(name) bind(1, t.name, #name);
#define ONDRIVEX_AV_UTIL(name) bind(2, t.name, #name);
  ONDRIVEX_AVFORMAT_FUNCTIONS(ONDRIVEX_AV_FORMAT)
  ONDRIVEX_AVCODEC_FUNCTIONS(ONDRIVEX_AV_CODEC)
  ONDRIVEX_AVUTIL_FUNCTIONS(ONDRIVEX_AV_UTIL)
#undef ONDRIVEX_AV_FORMAT
#undef ONDRIVEX_AV_CODEC
#undef ONDRIVEX_AV_UTIL
  if (lacking != nullptr) {
    out.why = "a video needs FFmpeg's " + lacking->file() + ", and the one here has no " + missing +
              "; install " + lacking->package();
    return out;
  }
  if (!same_major(FORMAT, t.avformat_version(), out.why) ||
      !same_major(CODEC, t.avcodec_version(), out.why) ||
      !same_major(UTIL, t.avutil_version(), out.why)) {
    return out;
  }
  // The recorder says what went wrong in its own words, once.
  t.av_log_set_level(AV_LOG_QUIET);
  out.ok = true;  // stays loaded for the run
  return out;
}

}  // namespace

const FfmpegLibrary* load_ffmpeg(std::string& why) {
  static const Loaded loaded = load();
  if (!loaded.ok) why = loaded.why;
  return loaded.ok ? &loaded.table : nullptr;
}

}  // namespace output
