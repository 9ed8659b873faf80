// The trace as sound on SDL's audio device.
#include "displays/window/live_sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#if __linux__
#include <dlfcn.h>
#endif

namespace displays {
namespace {

// ALSA prints its own errors on standard error while SDL looks for a device
// (a machine without a sound card gets a screenful): they are kept quiet, and
// the one message that counts is ours.
#if __linux__
void ignore_alsa(const char*, int, const char*, int, const char*, ...) {}
#endif

void quiet_alsa() {
#if __linux__
  static const bool done = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr) return true;  // no ALSA: nothing to quiet
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
      set(ignore_alsa);
    }
    return true;  // stays loaded: the handler is ours for the run
  }();
  (void)done;
#endif
}

}  // namespace

std::unique_ptr<LiveSound> LiveSound::open(const SdlLibrary& sdl, double retrace_hz,
                                           std::string& why) {
  quiet_alsa();
  if (sdl.InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = std::string("no audio: ") + sdl.GetError();
    return nullptr;
  }
  std::unique_ptr<LiveSound> sound(new LiveSound(sdl, static_cast<int>(std::lround(retrace_hz))));
  SDL_AudioSpec want{};
  want.freq = sound::RATE;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = fill;
  want.userdata = sound.get();
  SDL_AudioSpec have{};
  // Whatever the device takes, SDL converts to: the samples stay the signal's.
  sound->device_ = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (sound->device_ == 0) {
    why = std::string("cannot open the audio device: ") + sdl.GetError();
    sdl.QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return sound;
}

LiveSound::~LiveSound() {
  if (device_ == 0) return;
  sdl_.CloseAudioDevice(device_);  // waits for the callback to return
  sdl_.QuitSubSystem(SDL_INIT_AUDIO);
}

void LiveSound::frame(pc::Path path, pc::Point center) {
  {
    const std::lock_guard lock(mutex_);
    newest_.assign(path.begin(), path.end());
    center_ = center;
    fresh_ = true;
  }
  if (!started_) {
    sdl_.PauseAudioDevice(device_, 0);
    started_ = true;
  }
}

void SDLCALL LiveSound::fill(void* self, Uint8* stream, int len) {
  auto& s = *static_cast<LiveSound*>(self);
  auto* out = reinterpret_cast<sound::Sample*>(stream);
  size_t wanted = static_cast<size_t>(len) / sizeof(sound::Sample);
  static_assert(sizeof(sound::Sample) == 4, "two 16-bit samples, as the device takes them");
  while (wanted > 0) {
    if (s.played_ == s.walk_.size()) {
      {
        const std::lock_guard lock(s.mutex_);
        if (s.fresh_) {
          s.walking_.swap(s.newest_);
          s.walking_center_ = s.center_;
        }
        s.fresh_ = false;
      }
      s.walk_.clear();
      s.signal_.frame(s.walking_, s.walking_center_, s.walk_);  // a late page: the last path again
      s.played_ = 0;
    }
    const size_t n = std::min(wanted, s.walk_.size() - s.played_);
    std::memcpy(out, s.walk_.data() + s.played_, n * sizeof(sound::Sample));
    out += n;
    s.played_ += n;
    wanted -= n;
  }
}

}  // namespace displays
