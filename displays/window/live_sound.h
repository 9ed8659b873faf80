// The trace as sound on the computer's audio device, while the window shows
// it: the same signal as --wav (sound/signal.h), played as it is drawn.
// The audio device keeps its own clock, which drifts from the retrace: the
// device asks for sound when it needs it, and gets the walk of the newest
// page's path, one whole walk at a time. A late page repeats the last walk
// (the figure holds, never silence); pages that come faster than walks are
// heard only as the newest. Latency: the device's buffer (512 samples,
// 11 ms) plus at most one walk (a frame: 14 ms at 70 Hz).
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "displays/window/sdl_library.h"
#include "pc/graphics/page.h"
#include "sound/signal.h"

namespace displays {

class LiveSound {
 public:
  // Opens the default audio device for the retrace rate; nullptr with the reason.
  static std::unique_ptr<LiveSound> open(const SdlLibrary& sdl, double retrace_hz,
                                         std::string& why);
  LiveSound(const LiveSound&) = delete;
  LiveSound& operator=(const LiveSound&) = delete;
  ~LiveSound();

  // The path of the page just shown, around the trace's centre: heard from
  // the next walk on. The first one starts the sound.
  void frame(pc::Path path, pc::Point center);

 private:
  LiveSound(const SdlLibrary& sdl, int fps) : sdl_(sdl), signal_(fps) {}
  static void SDLCALL fill(void* self, Uint8* stream, int len);

  const SdlLibrary& sdl_;
  SDL_AudioDeviceID device_ = 0;
  bool started_ = false;
  std::mutex mutex_;
  std::vector<pc::PathPoint> newest_;  // under mutex_
  pc::Point center_{};                 // under mutex_
  bool fresh_ = false;                 // under mutex_: newest_ not yet walked
  // The audio thread's own.
  std::vector<pc::PathPoint> walking_;
  pc::Point walking_center_{};
  sound::Signal signal_;
  std::vector<sound::Sample> walk_;
  size_t played_ = 0;  // of walk_
};

}  // namespace displays
