// The trace as sound in whole runs: the WAV and the live sound, drawn back as
// X-Y points against the pages they were heard with (the walk itself:
// test_signal.cpp).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "beamed_graph.h"
#include "displays/backend.h"
#include "output/wav.h"
#include "png_read.h"
#include "scope/main_program.h"
#include "scratch_dir.h"
#include "sound/signal.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using sound::Sample;

// --- Whole runs --------------------------------------------------------------

class SoundRun : public test::InScratchDir {
 protected:
  // Runs the binary in `dir` with no display; the exit code, standard error in err.txt.
  int run(const std::string& args, const std::string& env = "",
          const std::string& wrapper = "") const {
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                            env + " " + wrapper + " " + ONDRIVEX_LAUNCHER + " '" + ONDRIVEX_BIN +
                            "' " + args + " >out.txt 2>err.txt </dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string err() const { return slurp(dir / "err.txt"); }

  static std::string slurp(const fs::path& p) { return test::slurp(p); }
  // Stereo 16-bit samples from raw little-endian bytes.
  static std::vector<Sample> samples(const std::string& bytes, size_t from = 0) {
    std::vector<Sample> out;
    for (size_t at = from; at + 4 <= bytes.size(); at += 4) {
      auto v = [&](size_t i) {
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) |
                                    static_cast<uint8_t>(bytes[i + 1]) << 8);
      };
      out.push_back({v(at), v(at + 2)});
    }
    return out;
  }
  // The WAV's samples, after checking its header is the canonical 44 bytes of 48 kHz stereo PCM.
  std::vector<Sample> wav(const fs::path& p) const {
    const std::string b = slurp(p);
    EXPECT_GE(b.size(), 44u);
    if (b.size() < 44) return {};
    auto u32 = [&](size_t i) {
      uint32_t v = 0;
      for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<uint8_t>(b[i + k]);
      return v;
    };
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(4), b.size() - 8);
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 16u);
    EXPECT_EQ(u32(20), 0x00020001u) << "PCM, two channels";
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(28), 4u * 48000u);
    EXPECT_EQ(u32(32), 0x00100004u) << "4 bytes a sample pair, 16 bits";
    EXPECT_EQ(b.substr(36, 4), "data");
    EXPECT_EQ(u32(40), b.size() - 44);
    return samples(b, 44);
  }
};

// Where a sample lands on the page: the inverse of the sound's scale around
// the program's centre, to nearest.
test::Pixel landing(const Sample& s) {
  static const pc::Point center = [] {
    scope::MainProgramParts program;
    pc::Graph G;
    program.start(G);
    return program.center();
  }();
  auto back = [](int v, int half) {
    const long n = static_cast<long>(v) * half;
    return static_cast<int>(n >= 0 ? (n + 16383) / 32767 : -((-n + 16383) / 32767));
  };
  return {center.x + back(s.left, sound::HALF_WIDTH), center.y - back(s.right, sound::HALF_HEIGHT)};
}

TEST_F(SoundRun, TheWavDrawsEachFramesTraceAgain) {
  // The turning ellipse through a line and a circle; smaller gains and a
  // coarser step; a higher frequency factor (the same shape, walked faster).
  const struct {
    const char* what;
    const char* keys;
  } cases[] = {
      {"the first frames", ""},
      {"gains down, step 20", "down down left / wait:2"},
      {"frequency 3", "+ + wait:3"},
  };
  constexpr int FRAMES = 24;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir / "frames");
    ASSERT_EQ(run(std::string("--backend headless --keys '") + c.keys + "' --frames " +
                  std::to_string(FRAMES) + " --record frames --wav sound.wav"),
              0)
        << err();
    const std::vector<Sample> all = wav(dir / "sound.wav");
    const sound::Signal at(0);
    ASSERT_EQ(all.size(), at.samples_before(FRAMES)) << "the run's 24 frames at 70 Hz";
    for (int frame = 1; frame <= FRAMES; frame += 1) {
      char name[32];
      std::snprintf(name, sizeof name, "frame-%06d.png", frame);
      test::RgbImage page;
      std::string error;
      ASSERT_TRUE(test::read_png((dir / "frames" / name).string(), page, error)) << error;
      std::set<test::Pixel> trace, heard;
      for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
          if (page.at(x, y) == 0x55FF55) trace.insert({x, y});
        }
      }
      for (uint64_t k = at.samples_before(frame - 1); k < at.samples_before(frame); ++k) {
        heard.insert(landing(all[k]));
      }
      auto near_any = [](const test::Pixel& p, const std::set<test::Pixel>& of) {
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            if (of.count({p.first + dx, p.second + dy}) != 0) return true;
          }
        }
        return false;
      };
      int off = 0, unvisited = 0;
      for (const auto& p : heard) off += near_any(p, trace) ? 0 : 1;
      for (const auto& p : trace) unvisited += near_any(p, heard) ? 0 : 1;
      EXPECT_EQ(off, 0) << "frame " << frame << ": samples off the trace";
      EXPECT_EQ(unvisited, 0) << "frame " << frame << ": trace pixels the beam missed";
    }
  }
}

TEST_F(SoundRun, ASpotIsSilenceAtItsLevel) {
  // Frequency 0: every point of the sweep is the one spot (0, sin PHASE).
  ASSERT_EQ(run("--backend headless --keys '- wait:5' --frames 8 --wav spot.wav"), 0) << err();
  const std::vector<Sample> all = wav(dir / "spot.wav");
  const sound::Signal at(0);
  ASSERT_EQ(all.size(), at.samples_before(8));
  // The key is read in frame 1 and drawn from frame 2 on.
  for (uint64_t k = at.samples_before(1); k < at.samples_before(2); ++k) {
    EXPECT_EQ(all[k].left, 0);
  }
  for (int frame = 2; frame <= 8; ++frame) {
    const Sample first = all[at.samples_before(frame - 1)];
    for (uint64_t k = at.samples_before(frame - 1); k < at.samples_before(frame); ++k) {
      ASSERT_EQ(all[k], first) << "frame " << frame;
    }
  }
}

TEST_F(SoundRun, TheLengthIsTheRunsTimeAndEveryTargetWritesTheSameBytes) {
  // 35 frames are half a second at 70 Hz, 0.7 s at 50; an unpaced run is heard at 70.
  const struct {
    const char* fps;
    size_t samples;
  } cases[] = {{"--fps 70", 24000}, {"--fps 50", 33600}, {"", 24000}};
  for (const auto& c : cases) {
    ASSERT_EQ(run(std::string("--backend headless --frames 35 --wav s.wav ") + c.fps), 0) << err();
    EXPECT_EQ(wav(dir / "s.wav").size(), c.samples) << c.fps;
  }
  // The bytes of a run with keys, as written on x86-64: arm64 and the
  // software unit must write the same.
  ASSERT_EQ(run("--backend headless --keys '+ up right wait:3 / .' --frames 60 --wav k.wav"), 0);
  const std::string bytes = slurp(dir / "k.wav");
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const char ch : bytes) hash = (hash ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
  EXPECT_EQ(bytes.size(), 44u + 4u * 41142u);
  EXPECT_EQ(hash, 0x84ff133fa9e3c9a0u) << std::hex << hash;
}

TEST_F(SoundRun, FailuresAreSaidAndLeaveNoHalfFile) {
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "old.wav") << "old";
  const struct {
    const char* what;
    std::string args;
    const char* wrapper;
    int code;
    const char* message;
  } cases[] = {
      {"a missing folder", "--wav nowhere/s.wav", "", 74, "cannot write nowhere/s.wav"},
      {"a folder at the name", "--wav folder", "", 74, "cannot write folder"},
      {"a file size limit", "--wav big.wav", "trap \"\" XFSZ; ulimit -f 100;", 74,
       "cannot write big.wav"},
      {"no name", "--wav ''", "", 2, "--wav needs a file name"},
      {"sound where there is none", "--sound", "", 2, "--sound plays in the window only"},
  };
  for (const auto& c : cases) {
    const int code = run("--backend headless --frames 400 " + c.args, "",
                         std::string("sh -c '") + c.wrapper + " exec \"$0\" \"$@\"'");
    EXPECT_EQ(code, c.code) << c.what << ": " << err();
    EXPECT_NE(err().find(c.message), std::string::npos) << c.what << ": " << err();
  }
  EXPECT_FALSE(fs::exists(dir / "big.wav"));
  for (const auto& e : fs::directory_iterator(dir)) {
    EXPECT_EQ(e.path().filename().string().find(".partial"), std::string::npos) << e.path();
  }
  // An old file is replaced whole.
  ASSERT_EQ(run("--backend headless --frames 7 --wav old.wav"), 0) << err();
  EXPECT_EQ(wav(dir / "old.wav").size(), 4800u);
}

TEST_F(SoundRun, AWavEndsAtItsSizeWithItsSoundKept) {
  // A WAV of at most 2000 sample pairs: the third 70 Hz frame would pass it.
  const std::string path = (dir / "short.wav").string();
  auto recorder = output::make_wav(path, 2000);
  std::string error;
  test::BeamedGraph G;
  ASSERT_TRUE(recorder->start(run::RunInfo{70.0, &G.beam}, error)) << error;
  G->MOVETO(0, 0);
  G->LINETO(639, 349);
  G->SETVISUALPAGE(0);
  EXPECT_TRUE(recorder->frame(G->page(0), 1, error)) << error;
  EXPECT_TRUE(recorder->frame(G->page(0), 2, error)) << error;
  EXPECT_FALSE(recorder->frame(G->page(0), 3, error));
  EXPECT_EQ(error, "cannot write " + path +
                       ": a WAV file holds at most 0.0417 seconds of sound; it ends there");
  EXPECT_TRUE(recorder->finish(G->page(0), 3, run::End::FAILED, error)) << error;
  EXPECT_EQ(wav(path).size(), 1371u) << "the two frames before the limit";
}

// Whether this build has the window, whose sound these runs play.
bool window_built() {
  const auto table = displays::backends();
  return std::any_of(table.begin(), table.end(), [](const displays::Backend& b) {
    return b.about->name == "window" && b.built();
  });
}

// The window's sound through SDL's disk audio driver (a file, at the device's
// pace): after the silence before the first page, whole walks of the
// pages' paths, one after another, each the walk the WAV holds for some
// frame, in the order they were shown; never silence between. At 50 Hz every walk is 960 samples,
// so they compare as they are.
TEST_F(SoundRun, TheWindowPlaysTheSameSignalLive) {
  if (!window_built()) GTEST_SKIP() << "this build has no window";
  const int code = run("--backend window --sound --fps 50 --frames 50 --wav run.wav",
                       "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=live.raw");
  ASSERT_EQ(code, 0) << err();
  const std::vector<Sample> frames = wav(dir / "run.wav");
  const std::vector<Sample> live = samples(slurp(dir / "live.raw"));
  ASSERT_EQ(frames.size(), 50u * 960u);
  ASSERT_GE(live.size(), 20u * 960u) << "most of a second of sound";
  // The device runs from its opening, silent until the first page comes:
  // the first walk starts somewhere in the last 960 samples of silence. It is
  // the newest page's at the device's first request: the first page's, or a
  // later one's where pages came before the audio thread first ran (a loaded
  // machine).
  auto same = [&](size_t at, size_t f) {
    const size_t n = std::min<size_t>(960, live.size() - at);
    return std::equal(live.begin() + at, live.begin() + at + n, frames.begin() + f * 960);
  };
  const size_t sound_from = static_cast<size_t>(std::find_if(live.begin(), live.end(),
                                                             [](const Sample& s) {
                                                               return s != Sample{0, 0};
                                                             }) -
                                                live.begin());
  ASSERT_LT(sound_from, live.size()) << "nothing but silence";
  size_t start = sound_from >= 960 ? sound_from - 960 : 0, frame = 0;
  for (; start <= sound_from; ++start) {
    for (frame = 0; frame < 50 && !same(start, frame); ++frame) {
    }
    if (frame < 50) break;
  }
  ASSERT_LE(start, sound_from) << "the sound does not start with a page's walk";
  const size_t first = frame;
  EXPECT_LT(first, 10u) << "the sound started with the run";
  int walks = 0, repeats = 0;
  for (size_t at = start; at < live.size(); at += 960, ++walks) {
    size_t f = frame;
    while (f < 50 && !same(at, f)) ++f;
    ASSERT_LT(f, 50u) << "walk " << walks << " is no frame's at or after frame " << frame + 1;
    repeats += f == frame && walks > 0 ? 1 : 0;
    frame = f;
  }
  EXPECT_GE(frame, 40u) << "the sound followed the run to its end";
  std::printf(
      "live: %d walks, %d repeated, the first one frame %zu's, the last one frame %zu's of 50\n",
      walks, repeats, first + 1, frame + 1);
}

// No audio device, or one that cannot be opened (as a busy one): said once,
// and the run goes on to its end with its picture.
TEST_F(SoundRun, WithoutAnAudioDeviceThePictureGoesOn) {
  if (!window_built()) GTEST_SKIP() << "this build has no window";
  const struct {
    const char* what;
    const char* env;
    const char* reason;
  } cases[] = {
      {"no such driver", "SDL_AUDIODRIVER=nosuch", "no sound (no audio: "},
      {"a device that cannot open", "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/nonexistent/a.raw",
       "no sound (cannot open the audio device: "},
  };
  for (const auto& c : cases) {
    fs::remove(dir / "shot.png");
    const int code = run("--backend window --sound --frames 20 --screenshot shot.png",
                         std::string("SDL_VIDEODRIVER=dummy ") + c.env);
    EXPECT_EQ(code, 0) << c.what << ": " << err();
    EXPECT_NE(err().find(c.reason), std::string::npos) << c.what << ": " << err();
    EXPECT_NE(err().find("; the picture goes on"), std::string::npos) << c.what;
    test::RgbImage shot;
    std::string error;
    EXPECT_TRUE(test::read_png((dir / "shot.png").string(), shot, error)) << c.what << error;
  }
}

}  // namespace
