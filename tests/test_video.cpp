// Videos of runs, as FFmpeg's own tools (ffprobe, ffmpeg) read them back:
// the codecs, the frames and their times, the sound against the run's WAV,
// the first and last pictures against the exact ones; and what a run does
// where FFmpeg is missing or a file cannot be written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "png_read.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using test::slurp;

// What a shell command printed on standard output.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

std::vector<std::vector<std::string>> csv_rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    std::vector<std::string> row;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) row.push_back(cell);
    rows.push_back(row);
  }
  return rows;
}

// PSNR of two pictures of one size over their 8-bit RGB channels.
double psnr(const test::RgbImage& a, const test::RgbImage& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = static_cast<int>(a.pixels[i] >> shift & 0xFF) -
                    static_cast<int>(b.pixels[i] >> shift & 0xFF);
      sum += d * d;
    }
  }
  const double mse = sum / (3.0 * static_cast<double>(a.pixels.size()));
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

std::vector<int16_t> samples_of(const std::string& bytes, size_t skip) {
  std::vector<int16_t> s(bytes.size() > skip ? (bytes.size() - skip) / 2 : 0);
  if (!s.empty()) std::memcpy(s.data(), bytes.data() + skip, s.size() * 2);
  return s;
}

class Video : public test::InScratchDir {
 protected:
  // Whether this machine records videos and has FFmpeg's tools to read them;
  // else why not.
  static std::string missing() {
    static const std::string why = [] {
      if (std::system("command -v ffprobe >/dev/null && command -v ffmpeg >/dev/null") != 0) {
        return std::string("ffprobe and ffmpeg are not installed (apt install ffmpeg)");
      }
      const std::string dir =
          fs::temp_directory_path() / ("ondrivex-video-probe-" + std::to_string(getpid()));
      fs::create_directories(dir);
      const std::string err =
          output_of("cd '" + dir + "' && " + ONDRIVEX_LAUNCHER + " '" + ONDRIVEX_BIN +
                    "' --backend headless --frames 1 --record p.mp4 2>&1");
      fs::remove_all(dir);
      return err;  // empty where it recorded
    }();
    return why;
  }
  void SetUp() override {
    InScratchDir::SetUp();
    if (const std::string why = missing(); !why.empty()) {
      GTEST_SKIP() << "no video recording on this machine: " << why;
    }
  }
  int run(const std::string& args, const std::string& env = "",
          const std::string& wrapper = "") const {
    const std::string cmd = "cd '" + dir.string() + "' && env -u DISPLAY " + env + " " + wrapper +
                            " " + ONDRIVEX_LAUNCHER + " '" + ONDRIVEX_BIN + "' " + args +
                            " >out.txt 2>err.txt </dev/null";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string err() const { return slurp(dir / "err.txt"); }
  std::string in_dir(const std::string& command) const {
    return output_of("cd '" + dir.string() + "' && " + command);
  }
  test::RgbImage image(const std::string& name) const {
    test::RgbImage img;
    std::string error;
    EXPECT_TRUE(test::read_png((dir / name).string(), img, error)) << error;
    return img;
  }
};

TEST_F(Video, EachFormatHoldsThePictureAndTheSoundInStep) {
  constexpr int FRAMES = 140;  // two seconds
  constexpr double FRAME = 1.0 / 70;
  const std::string run_args =
      "--backend headless --frames 140 --keys 'wait:30 + + + wait:40 / / * 0 0'";
  ASSERT_EQ(run("--backend headless --frames 1 --as-shown --screenshot first.png"), 0) << err();
  const struct {
    const char* file;
    const char* video;
    const char* audio;
  } cases[] = {{"run.mp4", "h264", "aac"}, {"run.webm", "vp9", "opus"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(run(run_args + " --wav run.wav --as-shown --screenshot last.png --record " + c.file),
              0)
        << err();
    EXPECT_EQ(err(), "");
    const std::string probe = "ffprobe -v error -of csv=p=0 ";
    const auto streams = csv_rows(in_dir(
        probe + "-show_entries stream=codec_type,codec_name,width,height,sample_rate,channels " +
        c.file));
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], (std::vector<std::string>{c.video, "video", "640", "480"}));
    EXPECT_EQ(streams[1], (std::vector<std::string>{c.audio, "audio", "48000", "2"}));

    // Every shown page a frame, each at its time; the sound from the first
    // frame's time to the last one's end.
    const auto pictures =
        csv_rows(in_dir(probe + "-select_streams v -show_entries frame=pts_time " + c.file));
    ASSERT_EQ(pictures.size(), static_cast<size_t>(FRAMES)) << "a video frame a shown page";
    const double start = std::stod(pictures.front()[0]);
    for (size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_NEAR(std::stod(pictures[i][0]) - start, static_cast<double>(i) * FRAME, 0.0011)
          << "frame " << i;
    }
    const double end = std::stod(pictures.back()[0]) + FRAME;  // the last shown for its frame
    EXPECT_NEAR(end - start, FRAMES * FRAME, FRAME) << "the picture lasts frames / 70 s";
    double sound_start = -1, sound_end = 0;
    for (const auto& f : csv_rows(in_dir(
             probe + "-select_streams a -show_entries frame=pts_time,nb_samples " + c.file))) {
      const double at = std::stod(f[0]);
      if (at >= -1e-9 && sound_start < 0) sound_start = at;  // after the encoder's priming
      sound_end = at + std::stod(f[1]) / 48000;
    }
    EXPECT_NEAR(sound_start, start, 0.002) << "picture and sound start together (a WebM's ms)";
    EXPECT_NEAR(sound_end, end, FRAME) << "and end together";
    const auto format = csv_rows(in_dir(probe + "-show_entries format=duration " + c.file));
    ASSERT_EQ(format.size(), 1u);
    // (An MP4's priming, before zero, counts into its container's duration.)
    EXPECT_NEAR(std::stod(format[0][0]), FRAMES * FRAME, 2 * FRAME);

    // The sound: the WAV's samples, from the first frame on, through the codec.
    in_dir("ffmpeg -v error -y -copyts -i " + std::string(c.file) +
           " -map 0:a -af atrim=start=0 -f s16le -ac 2 -ar 48000 sound.raw");
    const std::vector<int16_t> wav = samples_of(slurp(dir / "run.wav"), 44);
    const std::vector<int16_t> heard = samples_of(slurp(dir / "sound.raw"), 0);
    ASSERT_EQ(wav.size(), static_cast<size_t>(FRAMES) * 48000 / 70 * 2);
    EXPECT_NEAR(static_cast<double>(heard.size()), static_cast<double>(wav.size()),
                2 * 48000 * FRAME)
        << "as long as the WAV, to a frame";
    int best_lag = 0;
    double best = -1e9;
    for (int lag = -48; lag <= 48; ++lag) {  // a millisecond either way
      double signal = 0, noise = 0;
      for (size_t i = 2000; i + 2000 < wav.size() / 2; ++i) {
        const size_t j = static_cast<size_t>(static_cast<ptrdiff_t>(i) + lag);
        if (j >= heard.size() / 2) break;
        for (int ch = 0; ch < 2; ++ch) {
          const double a = wav[2 * i + ch], d = a - heard[2 * j + ch];
          signal += a * a, noise += d * d;
        }
      }
      const double snr = 10 * std::log10(signal / std::max(noise, 1.0));
      if (snr > best) best = snr, best_lag = lag;
    }
    EXPECT_GT(best, 25) << "the decoded sound follows the trace's (dB)";
    EXPECT_LE(std::abs(best_lag), 8) << "samples late";

    // The first and last pictures, against the exact ones.
    const std::string last = std::to_string(FRAMES - 1);
    in_dir("ffmpeg -v error -y -i " + std::string(c.file) +
           " -vf 'select=eq(n\\,0)' -frames:v 1 v_first.png && ffmpeg -v error -y -i " + c.file +
           " -vf 'select=eq(n\\," + last + ")' -frames:v 1 v_last.png");
    for (const auto& [decoded, exact] :
         {std::pair{"v_first.png", "first.png"}, std::pair{"v_last.png", "last.png"}}) {
      const test::RgbImage a = image(decoded), b = image(exact);
      ASSERT_EQ(a.width, b.width);
      ASSERT_EQ(a.height, b.height);
      EXPECT_GT(psnr(a, b), 35) << decoded << " against " << exact << " (dB)";
    }
  }
}

// Where FFmpeg is missing, one line names the package, before the first
// frame: exit 1, and nothing written (an earlier file kept, no lock).
TEST_F(Video, MissingLibrariesAreNamedInOneLine) {
  const struct {
    const char* hide;
    const char* package;
  } cases[] = {{"libavformat.so.59", "install libavformat59"},
               {"libavcodec.so.59", "install libavcodec59"},
               {"libavutil.so.57", "install libavutil57"}};
  for (const auto& c : cases) {
    std::ofstream(dir / "keep.webm") << "an earlier file";
    const int code = run("--backend headless --frames 3 --record keep.webm",
                         std::string("LD_PRELOAD='") + ONDRIVEX_HIDE_LIBRARY +
                             "' ONDRIVEX_TEST_HIDE_LIBRARIES=" + c.hide);
    EXPECT_EQ(code, 1) << c.hide;
    const std::string e = err();
    EXPECT_EQ(e.find('\n'), e.size() - 1) << "one line: " << e;
    EXPECT_EQ(e.rfind("ondrivex: a video needs FFmpeg's ", 0), 0u) << e;
    EXPECT_NE(e.find(c.package), std::string::npos) << e;
    EXPECT_NE(e.find(std::string(c.hide) + ": cannot open shared object file"), std::string::npos)
        << e;
    EXPECT_EQ(slurp(dir / "keep.webm"), "an earlier file");
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "keep.webm" || name == "out.txt" || name == "err.txt") << name;
    }
  }
}

// A full disk and a size limit end the run with 74 and keep the earlier
// file; a killed run leaves a partial that plays to about where it was,
// and its lock, which the next run takes over; outputs of one file are refused.
TEST_F(Video, FailuresKeepTheEarlierFileAndAKilledRunLeavesOneThatPlays) {
  const char* limit = "bash -c \"ulimit -f 40; exec \\\"\\$0\\\" \\\"\\$@\\\"\"";
  fs::create_symlink("/dev/full", dir / "full.webm");
  const struct {
    const char* args;
    const char* wrapper;
    int code;
    const char* said;
  } cases[] = {
      {"--record keep.mp4", limit, 74, "cannot write keep.mp4: File too large"},
      {"--record keep.webm", limit, 74, "cannot write keep.webm: File too large"},
      {"--record /dev/full/x.mp4", "", 74, "cannot write /dev/full/x.mp4"},
      {"--record keep.mp4 --wav ./keep.mp4", "", 2, "name the same file"},
  };
  for (const auto& c : cases) {
    for (const char* name : {"keep.mp4", "keep.webm"}) std::ofstream(dir / name) << "earlier";
    EXPECT_EQ(run(std::string("--backend headless --frames 280 ") + c.args, "", c.wrapper), c.code)
        << c.args << ": " << err();
    EXPECT_NE(err().find(c.said), std::string::npos) << err();
    EXPECT_EQ(slurp(dir / "keep.mp4"), "earlier");
    EXPECT_EQ(slurp(dir / "keep.webm"), "earlier");
    for (const auto& entry : fs::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos) << entry.path();
    }
  }
  EXPECT_EQ(run("--backend headless --frames 70 --record full.webm"), 74);
  EXPECT_NE(err().find("cannot write full.webm: No space left on device"), std::string::npos)
      << err();

  for (const char* name : {"k.mp4", "k.webm"}) {
    SCOPED_TRACE(name);
    const std::string start = "cd '" + dir.string() + "' && { " + ONDRIVEX_LAUNCHER + " '" +
                              ONDRIVEX_BIN +
                              "' --backend headless --fps 70 --keys 'wait:100000 esc' --record " +
                              name + " >/dev/null 2>/dev/null </dev/null & echo $! >pid; }";
    ASSERT_EQ(std::system(start.c_str()), 0);
    const pid_t pid = std::stoi(slurp(dir / "pid"));
    // The partial file and what ffprobe reads of it: a video stream's frames and an audio one's.
    auto partial_file = [&] {
      for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string n = entry.path().filename().string();
        if (n.starts_with(std::string(name) + ".partial-")) return n;
      }
      return std::string();
    };
    auto frames_in = [&](const std::string& file) {
      const auto streams =
          csv_rows(in_dir("ffprobe -v error -count_frames -of csv=p=0 "
                          "-show_entries stream=codec_type,nb_read_frames " +
                          file + " 2>/dev/null"));
      std::pair<int, int> n{0, 0};
      for (const auto& s : streams) {
        if (s.size() == 2 && s[0] == "video") n.first = std::stoi(s[1]);
        if (s.size() == 2 && s[0] == "audio") n.second = std::stoi(s[1]);
      }
      return n;
    };
    // Until a second of it is whole (a slow build may take longer than a second).
    for (int i = 0; i < 120 && frames_in(partial_file()).first < 70; ++i) usleep(250'000);
    EXPECT_EQ(run(std::string("--backend headless --frames 3 --record ") + name), 74);
    EXPECT_NE(err().find("another run is writing it"), std::string::npos) << err();
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    for (int i = 0; i < 500 && kill(pid, 0) == 0; ++i) usleep(10'000);
    const std::string partial = partial_file();
    ASSERT_FALSE(partial.empty());
    const auto [pictures, sounds] = frames_in(partial);
    EXPECT_GE(pictures, 70) << "at least a second of pictures";
    EXPECT_GE(sounds, 40) << "and of sound";
    EXPECT_EQ(run(std::string("--backend headless --frames 3 --record ") + name), 0) << err();
    EXPECT_FALSE(fs::exists(dir / (std::string(name) + ".lock")));
    fs::remove(dir / partial);
  }
}

}  // namespace

namespace {

// The break (here SIGINT) ends the run at a frame, and the video is
// finished there, whole and in place: every frame shown, to the last.
TEST_F(Video, TheBreakFinishesTheVideo) {
  for (const char* name : {"b.mp4", "b.webm"}) {
    SCOPED_TRACE(name);
    const std::string start = "cd '" + dir.string() + "' && { " + ONDRIVEX_LAUNCHER + " '" +
                              ONDRIVEX_BIN +
                              "' --backend headless --fps 70 --keys 'wait:100000 esc' --record " +
                              name + " --log-keys b.keys >/dev/null 2>/dev/null </dev/null & " +
                              "echo $! >pid; wait $!; echo $? >code; }";
    const std::string background = "(" + start + ") &";
    ASSERT_EQ(std::system(background.c_str()), 0);
    for (int i = 0; i < 200 && !fs::exists(dir / "pid"); ++i) usleep(10'000);
    usleep(1'200'000);
    const pid_t pid = std::stoi(slurp(dir / "pid"));
    ASSERT_EQ(kill(pid, SIGINT), 0);
    for (int i = 0; i < 1000 && !fs::exists(dir / "code"); ++i) usleep(10'000);
    EXPECT_EQ(slurp(dir / "code"), "255\n");
    // The key log says in which frame the break came: the video holds every frame to it.
    const std::string log = slurp(dir / "b.keys");
    const size_t wait = log.find("\nwait:") + 1;
    ASSERT_NE(wait, 0u) << log;
    const int frames = std::stoi(log.substr(wait + 5)) + 1;
    const auto streams = csv_rows(in_dir(std::string("ffprobe -v error -count_frames -of csv=p=0 "
                                                     "-show_entries stream=nb_read_frames ") +
                                         name));
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(std::stoi(streams[0][0]), frames);
    fs::remove(dir / "pid");
    fs::remove(dir / "code");
  }
}

}  // namespace
