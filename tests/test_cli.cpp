// End-to-end runs of the real binary: exit codes, messages, and the pixels of
// its screenshots against reference pictures of the same key scripts.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "displays/backend.h"
#include "pc/keyboard/pc_keys.h"
#include "png_read.h"
#include "scratch_dir.h"

namespace {

// The backends' names as --backend's error and the help list them ("a, b or
// c"): every one of the table, or those a native build may have.
std::string table_names(bool native_only) {
  std::vector<std::string> names;
  for (const displays::Backend& b : displays::backends()) {
    if (!native_only || b.native) names.emplace_back(b.about->name);
  }
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  }
  return out;
}

namespace fs = std::filesystem;

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

using test::slurp;

class Cli : public test::InScratchDir {
 protected:
  // Runs the binary with `args` (shell words) under `env` (assignments), with
  // no display and no terminal, standard input from /dev/null.
  // `wrapper` runs the binary (a timeout, a limit); `feed` is a pipeline
  // into its standard input.
  Outcome run(const std::string& args, const std::string& env = "", const std::string& wrapper = "",
              const std::string& feed = "") const {
    const std::string cmd = "cd '" + dir.string() + "' && " + feed +
                            " env -u DISPLAY -u WAYLAND_DISPLAY " + env + " " + wrapper + " " +
                            ONDRIVEX_LAUNCHER + " '" + ONDRIVEX_BIN + "' " + args +
                            " >out.txt 2>err.txt" + (feed.empty() ? " </dev/null" : "");
    const int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(dir / "out.txt"),
            slurp(dir / "err.txt")};
  }
  test::RgbImage image(const fs::path& p) const {
    test::RgbImage img;
    std::string error;
    EXPECT_TRUE(test::read_png(p.string(), img, error)) << error;
    return img;
  }
};

// Inside the caption box the reference pictures hold no text (their font is not ours).
bool in_caption(int x, int y) { return x >= 333 && x <= 624 && y >= 323 && y <= 342; }

TEST_F(Cli, ScreenshotsMatchReferencePicturesOutsideTheCaption) {
  std::string plus35;
  for (int i = 0; i < 35; ++i) plus35 += "+ ";
  const struct {
    const char* file;
    std::string keys;
    int frames;
  } cases[] = {
      {"phase-5deg.png", "", 2},
      {"phase-180deg.png", "wait:35", 37},
      {"step24-freq3.png", "/ / / / / / / / / / / / / / + + wait:3", 30},
      {"gains-slow.png", "down down down down right right right right right right . wait:10", 40},
      {"freq36-spot.png", plus35 + "wait:2", 40},
  };
  for (const auto& c : cases) {
    const Outcome r = run("--backend headless --keys '" + c.keys + "' --frames " +
                          std::to_string(c.frames) + " --screenshot shot.png");
    ASSERT_EQ(r.code, 0) << c.file << ": " << r.err;
    const auto got = image(dir / "shot.png");
    const auto want = image(fs::path(ONDRIVEX_TEST_DATA) / c.file);
    ASSERT_EQ(got.width, 640);
    ASSERT_EQ(got.height, 350);
    ASSERT_EQ(want.width, 640);
    int differing = 0;
    for (int y = 0; y < 350; ++y) {
      for (int x = 0; x < 640; ++x) {
        if (!in_caption(x, y) && got.at(x, y) != want.at(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << c.file;
  }
}

TEST_F(Cli, FirstFrameIsARisingLineAndFrame19ACircle) {
  ASSERT_EQ(run("--backend headless --frames 1 --screenshot first.png").code, 0);
  const auto first = image(dir / "first.png");
  constexpr uint32_t GREEN = 0x55FF55;
  EXPECT_EQ(first.at(419, 74), GREEN) << "top right end";
  EXPECT_EQ(first.at(219, 274), GREEN) << "bottom left end";
  EXPECT_EQ(first.at(219, 74), 0x000000u);

  ASSERT_EQ(run("--backend headless --keys wait:17 --frames 19 --screenshot circle.png").code, 0);
  const auto circle = image(dir / "circle.png");
  int green = 0;
  for (int y = 0; y < 350; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (circle.at(x, y) != GREEN) continue;
      ++green;
      const double r = std::hypot(x - 319, y - 174);
      EXPECT_NEAR(r, 100.0, 2.0) << x << "," << y;
    }
  }
  EXPECT_GT(green, 400);
}

TEST_F(Cli, PanelKeysShowInTheScreenshot) {
  // "-" collapses the trace to one spot, on the vertical axis, where the
  // white axis covers it: no green is left. More "/" turn it into a polygon.
  ASSERT_EQ(run("--backend headless --keys - --frames 3 --screenshot spot.png").code, 0);
  const auto spot = image(dir / "spot.png");
  int green = 0;
  for (const uint32_t p : spot.pixels) green += p == 0x55FF55;
  EXPECT_EQ(green, 0);
  ASSERT_EQ(run("--backend headless --frames 3 --screenshot plain.png").code, 0);
  std::string slashes;
  for (int i = 0; i < 80; ++i) slashes += "/ ";
  ASSERT_EQ(
      run("--backend headless --keys '" + slashes + "' --frames 82 --screenshot square.png").code,
      0);
  // FS 90: four points, a parallelogram of four straight sides.
  const auto square = image(dir / "square.png");
  int green_square = 0;
  for (const uint32_t p : square.pixels) green_square += p == 0x55FF55;
  EXPECT_GT(green_square, 100);
  EXPECT_NE(slurp(dir / "square.png"), slurp(dir / "plain.png"));
}

TEST_F(Cli, EscEndsTheRunAfterItsFrame) {
  ASSERT_EQ(run("--backend headless --keys 'wait:2 esc' --frames 100 --screenshot esc.png").code,
            0);
  ASSERT_EQ(run("--backend headless --frames 3 --screenshot three.png").code, 0);
  EXPECT_EQ(slurp(dir / "esc.png"), slurp(dir / "three.png"));
}

TEST_F(Cli, RecordWritesEveryShownFrame) {
  const Outcome r = run("--backend headless --frames 4 --record rec");
  ASSERT_EQ(r.code, 0) << r.err;
  for (int i = 1; i <= 4; ++i) {
    EXPECT_TRUE(fs::exists(dir / "rec" / ("frame-00000" + std::to_string(i) + ".png"))) << i;
  }
  EXPECT_FALSE(fs::exists(dir / "rec" / "frame-000005.png"));
}

// --as-shown: the screenshot and the PNG frames at 4:3 (the picture itself
// is output/as_shown's, tested with the PNG writer; the GIF's with the GIF's
// timing); alone it is a usage error.
TEST_F(Cli, AsShownWritesTheScreenshotAndFramesAt4To3) {
  const Outcome r =
      run("--backend headless --frames 2 --as-shown --screenshot shown.png --record rec");
  ASSERT_EQ(r.code, 0) << r.err;
  for (const fs::path& p : {dir / "shown.png", dir / "rec" / "frame-000002.png"}) {
    const auto shown = image(p);
    EXPECT_EQ(shown.width, 640) << p;
    EXPECT_EQ(shown.height, 480) << p;
  }
  EXPECT_EQ(image(dir / "shown.png").pixels, image(dir / "rec" / "frame-000002.png").pixels);
  const Outcome bad = run("--backend headless --frames 2 --as-shown");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--as-shown shapes the pictures of --screenshot"), std::string::npos)
      << bad.err;
}

TEST_F(Cli, ExitCodesAndMessages) {
  const struct {
    const char* args;
    const char* env;
    int code;
    const char* out;       // exact standard output
    const char* err_part;  // part of standard error
  } cases[] = {
      {"--backend headless --keys 'wait:3 ctrl-break' --frames 50", "", 255, "^C\n", ""},
      {"--backend headless --keys 'ctrl-c esc'", "", 0, "", ""},
      {"--backend headless --frames 1", "87=N", 255, "Numeric co-processor required\n",
       "the environment variable 87 is 'N', which says there is no coprocessor; unset it (env -u "
       "87 "
       "ondrivex) or set it to Y (env 87=Y ondrivex)\n"},
      {"--backend headless --frames 1", "87=", 255, "Numeric co-processor required\n", ""},
      {"--backend headless --frames 1", "87=yes", 0, "", ""},
      {"--frames 1", "", 1, "Graphics error: Graphics not initialized (use INITGRAPH)\n",
       "try --backend headless --frames N with --screenshot or --record"},
      {"--frames -3", "", 2, "", "--frames takes a whole number"},
      {"--frames 0", "", 2, "", "--frames"},
      {"--fps x", "", 2, "", "--fps takes a whole number"},
      {"--backend headless --frames 1 --scale 0", "", 2, "", "--scale takes"},
      {"--backend headless --frames 1 --scale 9", "", 2, "", "--scale takes"},
      {"--backend headless --frames 1 --scale 1", "", 0, "", ""},
      {"--backend headless --frames 1 --scale 8", "", 0, "", ""},
      {"--symbols dots", "", 2, "",
       "--symbols takes one of braille, blocks, ascii, sixel, kitty, not 'dots'"},
      {"--colors 9", "", 2, "", "--colors takes one of 24bit, 256, 16, 8, none, not '9'"},
      {"--keys 'up nope'", "", 2, "", "unknown key 'nope'"},
      // A character beyond ASCII is shown as itself, with its code point.
      {"--keys 'up \xC3\xA9'", "", 2, "", "unknown key '\xC3\xA9' (U+00E9)"},
      {"--keys '\xE2\x82\xAC'", "", 2, "", "unknown key '\xE2\x82\xAC' (U+20AC)"},
      {"--keys '\xF0\x9F\x98\x80'", "", 2, "", "unknown key '\xF0\x9F\x98\x80' (U+1F600)"},
      {"--keys 'up \xEF\xBB\xBF"
       "esc'",
       "", 2, "", "(U+FEFF, a byte-order mark)"},
      {"--keys \"$(printf 'up\\001')\"", "", 2, "", "unknown key 'up\\x01'"},
      {"--fps \"$(printf '1\\033')\"", "", 2, "",
       "--fps takes a whole number from 0 to 1000, not '1\\x1B'"},
      {"--keys up --keys-file /dev/null", "", 2, "",
       "--keys and --keys-file cannot be used together"},
      {"--backend headless --frames 1 --screenshot x.jpg", "", 2, "",
       "--screenshot writes a PNG: name it FILE.png, not 'x.jpg'"},
      {"--backend headless --frames 1 --screenshot x.PNG", "", 0, "", ""},
      {"--frames 1 --sound", "", 2, "",
       "--sound plays in the window only, and no window can open here"},
      {"--backend terminal --sound", "", 2, "", "--sound plays in the window only"},
      {"--backend headless --frames 1 --beam", "", 2, "",
       "--beam on the headless backend draws only the pictures as shown; add --as-shown with "
       "--screenshot or --record"},
      {"--backend headless --frames 1 --beam --screenshot x.png", "", 2, "",
       "--beam on the headless backend draws only the pictures as shown"},
      {"--beam --symbols braille", "", 2, "",
       "--beam draws an image: with --symbols it takes sixel or kitty, not braille"},
      {"--backend terminal --symbols ascii --beam", "", 2, "", "not ascii"},
      {"--beam=1", "", 2, "", "--beam takes no value"},
      {"--backend headless --frames 1 --beam --as-shown --screenshot x.png", "", 0, "", ""},
      {"--bogus", "", 2, "", "unknown option '--bogus'"},
      {"--frames", "", 2, "", "--frames needs a value"},
      {"--backend headless --frames 1 --screenshot /nonexistent/x.png", "", 74, "",
       "cannot write /nonexistent/x.png"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(c.args, c.env);
    EXPECT_EQ(r.code, c.code) << c.env << " " << c.args << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.args << ": " << r.err;
  }
  // --backend takes the table's names; one this build lacks is a usage error
  // saying why, one it has opens or is the graphics error (here no display
  // and no terminal).
  const Outcome unknown = run("--backend paper");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("--backend takes " + table_names(false) + ", not 'paper'"),
            std::string::npos)
      << unknown.err;
  for (const displays::Backend& b : displays::backends()) {
    const std::string name(b.about->name);
    const Outcome r = run("--backend " + name + " --frames 1");
    if (!b.built()) {
      EXPECT_EQ(r.code, 2) << name;
      EXPECT_NE(r.err.find("this build has no " + name + " backend (" +
                           std::string(b.about->missing) + ")"),
                std::string::npos)
          << r.err;
    } else if (r.code != 0) {
      EXPECT_EQ(r.code, 1) << name << ": " << r.err;
      EXPECT_EQ(r.out, "Graphics error: Graphics not initialized (use INITGRAPH)\n") << name;
      EXPECT_NE(r.err.find("try --backend"), std::string::npos) << name << ": " << r.err;
    }
  }
}

// A backend that owns standard output (its table entry says so) takes no
// output there while standard output is a terminal, not even the key log's
// text (binary outputs no terminal takes); a backend that does not, or
// standard output elsewhere, does.
TEST_F(Cli, NoOutputGoesToTheTerminalABackendDrawsOn) {
  for (const displays::Backend& b : displays::backends()) {
    if (!b.built() || !b.about->reads_keys) continue;  // the ones that may draw on a terminal
    const std::string name(b.about->name);
    const std::string cmd =
        "cd '" + dir.string() + "' && TERM=xterm script -qec \"" + ONDRIVEX_LAUNCHER + " '" +
        ONDRIVEX_BIN + "' --backend " + name +
        " --frames 1 --log-keys /dev/stdout\" /dev/null >tty.txt 2>&1 </dev/null";
    const int status = std::system(cmd.c_str());
    const std::string said = slurp(dir / "tty.txt");
    if (b.about->owns_stdout) {
      EXPECT_EQ(WEXITSTATUS(status), 2) << name << ": " << said;
      EXPECT_NE(
          said.find("--log-keys '/dev/stdout' is the terminal the " + name + " backend draws on"),
          std::string::npos)
          << said;
    } else {
      EXPECT_EQ(said.find("backend draws on"), std::string::npos) << name << ": " << said;
    }
  }
  const Outcome piped = run("--backend headless --frames 1 --wav /dev/stdout");
  EXPECT_EQ(piped.code, 0) << piped.err;
}

// The signals that ask a program to stop are the break on every backend, and
// the screenshot is still written.
TEST_F(Cli, StopSignalsAreTheBreakAndTheScreenshotIsWritten) {
  for (const char* sig : {"TERM", "INT", "HUP", "QUIT"}) {
    fs::remove(dir / "sig.png");
    const Outcome r = run(std::string("--backend headless --fps 70 --keys 'wait:100000 esc' "
                                      "--screenshot sig.png"),
                          "", std::string("timeout --preserve-status -s ") + sig + " 1");
    EXPECT_EQ(r.code, 255) << sig << ": " << r.err;
    EXPECT_EQ(r.out, "^C\n") << sig;
    EXPECT_TRUE(fs::exists(dir / "sig.png")) << sig;
  }
}

// What cannot be written is found before the first frame, and what fails to
// be written (a full disk, here a file size limit) leaves nothing behind.
TEST_F(Cli, OutputsAreCheckedFirstAndNeverLeftHalfWritten) {
  const Outcome early =
      run("--backend headless --fps 70 --frames 100000 --screenshot /nonexistent/x.png", "",
          "timeout 30");
  EXPECT_EQ(early.code, 74) << "the run ended at once, not after 100000 frames: " << early.err;
  EXPECT_NE(early.err.find("cannot write /nonexistent/x.png"), std::string::npos) << early.err;
  // A size limit as a parent sets it (RLIMIT_FSIZE): the run ignores SIGXFSZ itself.
  const char* full = "bash -c \"ulimit -f 1; exec \\\"\\$0\\\" \\\"\\$@\\\"\"";
  const struct {
    const char* args;
  } cases[] = {{"--frames 3 --screenshot shot.png"},
               {"--frames 3 --record rec"},
               {"--frames 30 --record run.gif"},
               {"--frames 600 --keys-file many.keys --log-keys run.keys"}};
  {
    std::ofstream many(dir / "many.keys");
    for (int i = 0; i < 600; ++i) many << "+\n";
  }
  for (const auto& c : cases) {
    const Outcome r = run(std::string("--backend headless ") + c.args, "", full);
    EXPECT_EQ(r.code, 74) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      if (!entry.is_regular_file()) continue;
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "out.txt" || name == "err.txt" || name == "many.keys" ||
                  (name == "run.keys" && fs::file_size(entry.path()) <= 1024))
          << c.args << " left " << name;
    }
  }
}

// No run destroys a file it did not finish writing, nor writes where it was
// not sent: an earlier file outlives a run that fails at its start, a link
// at the path is replaced and never written through, and outputs that
// would write one file are a usage error before anything runs.
TEST_F(Cli, NothingLostNobodyLetIn) {
  const std::string earlier = "# an earlier file\n";  // a key script too
  auto put = [&](const char* name) { std::ofstream(dir / name) << earlier; };
  const struct {
    const char* setup;  // a shell command run first in the test's folder
    std::string args;
    int code;
    const char* err_part;
    const char* kept;  // a file that must still hold `earlier` (or "": none)
  } cases[] = {
      {"", "--record good.gif --log-keys /nonexistent/x.keys", 74,
       "cannot write /nonexistent/x.keys", "good.gif"},
      {"", "--screenshot good.png --record /nonexistent/d", 74, "cannot make /nonexistent/d",
       "good.png"},
      {"", "--record rec.gif --log-keys keep.keys --screenshot /nonexistent/s.png", 74,
       "cannot write /nonexistent/s.png", "keep.keys"},
      {"mkdir folder", "--screenshot folder", 74, "cannot write folder: it is a folder", ""},
      {"mkdir folder", "--log-keys folder", 74, "cannot write folder: it is a folder", ""},
      {"ln -s victim l.keys", "--log-keys l.keys", 0, "", "victim"},
      {"ln -s victim l.png", "--screenshot l.png", 0, "", "victim"},
      {"ln -s victim l.gif", "--record l.gif", 0, "", "victim"},
      {"", "--log-keys s.gif --record s.gif", 2, "name the same file", ""},
      // The key script is an input: no output writes over it.
      {"", "--keys-file keep.keys --wav keep.keys", 2,
       "--wav 'keep.keys' and --keys-file 'keep.keys' name the same file", "keep.keys"},
      {"ln -s keep.keys l.keys", "--keys-file keep.keys --log-keys l.keys", 2, "name the same file",
       "keep.keys"},
      {"", "--screenshot x.png --log-keys ./sub/../x.png", 2, "name the same file", ""},
      {"ln -s victim v.png", "--screenshot v.png --log-keys victim", 2, "name the same file",
       "victim"},
      {"ln victim hard.keys", "--screenshot victim --log-keys hard.keys", 2, "name the same file",
       "victim"},
      {"mkdir real && ln -s real link", "--screenshot link/x.png --log-keys real/x.png", 2,
       "name the same file", ""},
      {"", "--record d --log-keys d/frame-000003.png", 2, "is inside the --record folder 'd'", ""},
      {"mkdir d && cp victim d/frame-000009.png", "--record d", 74,
       "holds frames of an earlier recording (frame-000009.png)", "d/frame-000009.png"},
      {"", "--record X.GIF", 0, "", ""},
      {"", "--log-keys /dev/null --screenshot /dev/null/x.png", 74, "cannot write /dev/null/x.png",
       ""},
      {"", "--frames " + std::string(70000, '9'), 2, "' (70000 characters)", ""},
  };
  for (const auto& c : cases) {
    for (const char* name : {"good.gif", "good.png", "keep.keys", "victim"}) put(name);
    ASSERT_EQ(std::system(("cd '" + dir.string() +
                           "' && rm -rf folder d sub real link l.* v.png hard.keys X.GIF"
                           " && { " +
                           std::string(*c.setup ? c.setup : "true") + "; }")
                              .c_str()),
              0);
    const Outcome r = run("--backend headless --frames 3 " + c.args);
    EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.args << ": " << r.err;
    EXPECT_LT(r.err.size(), 1000u) << c.args;
    if (*c.err_part != '\0') {
      EXPECT_EQ(r.err.find(c.err_part), r.err.rfind(c.err_part)) << "said once: " << r.err;
    }
    if (*c.kept != '\0') {
      EXPECT_EQ(slurp(dir / c.kept), earlier) << c.args << ": " << c.kept;
    }
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
      EXPECT_EQ(entry.path().string().find(".partial-"), std::string::npos)
          << c.args << " left " << entry.path();
    }
  }
  put("victim");
  ASSERT_EQ(run("--backend headless --frames 3 --record X.GIF").code, 0);
  EXPECT_EQ(slurp(dir / "X.GIF").rfind("GIF89a", 0), 0u) << "a .GIF in capitals is a GIF";
  fs::create_symlink("victim", dir / "l.keys");
  ASSERT_EQ(run("--backend headless --frames 3 --log-keys l.keys").code, 0);
  EXPECT_FALSE(fs::is_symlink(dir / "l.keys")) << "the link is replaced by the log";
  EXPECT_EQ(slurp(dir / "victim"), earlier);
}

// A key log on the program's own standard output takes the break's echo
// (^C) into a comment of its own, and so still replays.
TEST_F(Cli, KeyLogOnStandardOutputReplaysAfterTheBreak) {
  const Outcome logged =
      run("--backend headless --keys 'up wait:2 ctrl-break' --log-keys /dev/fd/1");
  EXPECT_EQ(logged.code, 255) << logged.err;
  EXPECT_TRUE(std::string_view(logged.out)
                  .ends_with("\nup\nwait:2 ctrl-break\n# the program's echo of the break: ^C\n"))
      << logged.out;
  fs::rename(dir / "out.txt", dir / "logged.keys");
  const Outcome replayed = run("--backend headless --keys-file logged.keys");
  EXPECT_EQ(replayed.code, 255) << replayed.err;
  EXPECT_EQ(replayed.out, "^C\n");
}

// An output path that leads to a descriptor, a pipe or a FIFO is written
// in place: through links of the test's own to /proc/self/fd/1 (as the
// machine's /dev/stdout is one, which a test never touches), a shell's
// >(...), a FIFO with a reader. The links stay links; each output holds
// the bytes it holds in a file, but for a WAV's sizes, which say "to the
// end" where it cannot seek (sox and ffmpeg read that).
TEST_F(Cli, OutputsIntoDescriptorsPipesAndFifos) {
  const std::string run_args = "--backend headless --keys 'up wait:20 + wait:30 down' --frames 70 ";
  const struct {
    const char* option;
    const char* name;  // the file's name, and the link's with "fd-" before it
  } outputs[] = {{"--wav", "o.wav"},
                 {"--screenshot", "o.png"},
                 {"--record", "o.gif"},
                 {"--log-keys", "o.keys"}};
  const auto bin = std::string(ONDRIVEX_LAUNCHER) + " '" + ONDRIVEX_BIN + "' ";
  auto shell = [&](const std::string& cmd) {
    const int status = std::system(("cd '" + dir.string() + "' && " + cmd).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  // The key log's header names its file: compared after it.
  auto body = [&](const std::string& name, const std::string& text) {
    return std::string_view(name).ends_with(".keys") ? text.substr(text.find('\n')) : text;
  };
  for (const auto& o : outputs) {
    const std::string file = o.name, link = std::string("fd-") + o.name;
    fs::create_symlink("/proc/self/fd/1", dir / link);
    ASSERT_EQ(run(run_args + o.option + " " + file).code, 0) << o.option;
    std::string want = slurp(dir / file);
    if (file.ends_with(".wav")) {
      for (const size_t at : {4, 40})
        want.replace(at, 4, "\xFF\xFF\xFF\xFF");  // the streaming form
    }
    const struct {
      const char* how;
      std::string cmd;
      std::string got;  // the file the bytes went to
    } ways[] = {
        {"a link to /proc/self/fd/1, a pipe",
         bin + run_args + o.option + " " + link + " 2>err.txt </dev/null | cat >piped", "piped"},
        {"a link to /proc/self/fd/1, a file",
         bin + run_args + o.option + " " + link + " 2>err.txt </dev/null >redirected",
         "redirected"},
        // Written at the descriptor's offset: what the shell wrote first stays.
        {"a link to /proc/self/fd/1, a file written to already",
         "{ printf x; " + bin + run_args + o.option + " " + link +
             " 2>err.txt </dev/null; } >prefixed",
         "prefixed"},
        {"a shell's >(...)",
         "bash -c \"" + bin + run_args + o.option +
             " >(cat >substituted) 2>err.txt </dev/null; wait \\$!\"",
         "substituted"},
        // Its reader is the test, open before the run starts (a reader
        // started beside the run may come too late: "nothing is reading it").
        {"a FIFO", bin + run_args + o.option + " fifo 2>err.txt </dev/null", "from-fifo"},
    };
    for (const auto& w : ways) {
      const std::string_view got_name = w.got;
      if (std::string_view(o.option) == "--record" && got_name != "piped" &&
          got_name != "redirected" && got_name != "prefixed") {
        continue;  // --record takes a GIF by its name's .gif
      }
      fs::remove(dir / w.got);
      const bool fifo = std::string_view(w.got) == "from-fifo";
      int reader = -1;
      if (fifo) {
        fs::remove(dir / "fifo");
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        if (fcntl(reader, F_SETPIPE_SZ, 1 << 20) < (1 << 20)) {  // room for the whole output
          close(reader);
          ADD_FAILURE() << "a FIFO of 1 MiB cannot be had here: " << std::strerror(errno);
          continue;
        }
      }
      EXPECT_EQ(shell(w.cmd), 0) << o.option << " into " << w.how << ": " << slurp(dir / "err.txt");
      if (fifo) {
        std::ofstream out(dir / w.got, std::ios::binary);
        char buf[65536];
        for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) out.write(buf, n);
        close(reader);
      }
      const std::string got = slurp(dir / w.got);
      const bool seeks = got_name == "redirected" || got_name == "prefixed";
      const std::string expected =
          (got_name == "prefixed" ? "x" : "") + (seeks ? slurp(dir / file) : want);
      EXPECT_TRUE(body(file, got) == body(file, expected) &&
                  got.substr(0, 1) == expected.substr(0, 1))
          << o.option << " into " << w.how << ": " << got.size() << " bytes, not "
          << expected.size();
    }
    EXPECT_TRUE(fs::is_symlink(dir / link)) << o.option;
    EXPECT_EQ(fs::read_symlink(dir / link), "/proc/self/fd/1") << o.option;
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.find(".partial-") == std::string::npos && !name.ends_with(".lock")) << name;
  }
  // A FIFO nobody reads: said so, before the first frame.
  const Outcome unread = run("--backend headless --frames 3 --wav fifo", "", "timeout 20");
  EXPECT_EQ(unread.code, 74);
  EXPECT_NE(unread.err.find("cannot write fifo: nothing is reading it"), std::string::npos)
      << unread.err;
}

// A FIFO is written at its reader's pace: a reader slower than the pipe's
// buffer (64 KiB here, a WAV of 288 KB) gets the whole WAV, and the run waits
// for it rather than failing with "Resource temporarily unavailable".
TEST_F(Cli, AFifoIsWrittenAtItsReadersPace) {
  const std::string args = "--backend headless --frames 105 --wav ";
  ASSERT_EQ(run(args + "w.wav").code, 0);
  std::string want = slurp(dir / "w.wav");
  ASSERT_GT(want.size(), 4u << 16);
  for (const size_t at : {4, 40}) want.replace(at, 4, "\xFF\xFF\xFF\xFF");  // the streaming form
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // The run in the background (a thread beside a fork would spin under an
  // emulator); the test reads 4 KiB every 2 ms until it closes the FIFO.
  ASSERT_EQ(std::system(("cd '" + dir.string() + "' && { " + ONDRIVEX_LAUNCHER + " '" +
                         ONDRIVEX_BIN + "' " + args +
                         "fifo >out.txt 2>err.txt </dev/null; echo $? >rc; } >/dev/null 2>&1 &")
                            .c_str()),
            0);
  std::string got;
  char buf[4096];
  for (int waited = 0; waited < 60'000; waited += 2) {
    const ssize_t n = read(reader, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<size_t>(n));
    if (n == 0 && (!got.empty() || fs::exists(dir / "rc"))) break;  // the writer is gone
    usleep(2000);
  }
  close(reader);
  for (int i = 0; i < 3000 && slurp(dir / "rc").empty(); ++i) usleep(10'000);
  EXPECT_EQ(slurp(dir / "rc"), "0\n") << slurp(dir / "err.txt");
  EXPECT_EQ(slurp(dir / "err.txt"), "");
  EXPECT_TRUE(got == want) << got.size() << " bytes of " << want.size();
}

// A killed run leaves its partial files readable: the WAV's sizes are
// current to the last second, the GIF ends with a trailer after each frame.
// Its locks are left too, held by nobody: the next run takes them over. A
// second run while the first holds the outputs is refused, naming the lock.
TEST_F(Cli, KilledRunsLeaveReadablePartialsAndTwoRunsDoNotShare) {
  const std::string outputs = " --wav x.wav --record x.gif --screenshot x.png --log-keys x.keys";
  const std::string bin = std::string(ONDRIVEX_LAUNCHER) + " '" + ONDRIVEX_BIN + "' ";
  const std::string first = "cd '" + dir.string() + "' && { " + bin +
                            "--backend headless --fps 70 --keys 'wait:100000 esc'" + outputs +
                            " >/dev/null 2>first.txt </dev/null & echo $! >pid; }";
  ASSERT_EQ(std::system(first.c_str()), 0);
  const pid_t pid = std::stoi(slurp(dir / "pid"));
  for (int i = 0; i < 100 && !fs::exists(dir / "x.keys"); ++i) usleep(20'000);
  usleep(2'500'000);  // more than two seconds of frames
  const Outcome second = run("--backend headless --frames 3" + outputs);
  EXPECT_EQ(second.code, 74);
  EXPECT_NE(second.err.find("another run is writing it (it holds x.png.lock, process " +
                            std::to_string(pid) + ")"),
            std::string::npos)
      << second.err;
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  for (int i = 0; i < 500 && kill(pid, 0) == 0; ++i) usleep(10'000);
  std::string wav, gif, png;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("x.wav.partial-")) wav = name;
    if (name.starts_with("x.gif.partial-")) gif = name;
    if (name.starts_with("x.png.partial-")) png = name;
  }
  ASSERT_FALSE(wav.empty());
  ASSERT_FALSE(gif.empty());
  EXPECT_FALSE(png.empty()) << "the screenshot's file, empty until the end";
  for (const char* lock : {"x.wav.lock", "x.gif.lock", "x.png.lock", "x.keys.lock"}) {
    EXPECT_TRUE(fs::exists(dir / lock)) << lock;
  }
  const std::string sound = slurp(dir / wav);
  ASSERT_GT(sound.size(), 44u);
  uint32_t data_bytes = 0;  // the data chunk's size, little-endian
  for (int i = 3; i >= 0; --i) data_bytes = data_bytes << 8 | static_cast<uint8_t>(sound[40 + i]);
  EXPECT_GE(data_bytes, 48000u * 4) << "at least a second of sound counted";
  EXPECT_LE(data_bytes, sound.size() - 44);
  EXPECT_GT(data_bytes + 2 * 48000 * 4, sound.size() - 44) << "counted to within two seconds";
  int error = 0;
  GifFileType* partial = DGifOpenFileName((dir / gif).c_str(), &error);
  ASSERT_NE(partial, nullptr);
  EXPECT_EQ(DGifSlurp(partial), GIF_OK) << "the partial GIF decodes to its trailer";
  EXPECT_GT(partial->ImageCount, 30) << "two seconds of frames";
  DGifCloseFile(partial, &error);
  // The next run takes the left locks over and removes them at its end.
  const Outcome next = run("--backend headless --frames 3" + outputs);
  EXPECT_EQ(next.code, 0) << next.err;
  for (const auto& entry : fs::directory_iterator(dir)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".lock")) << entry.path();
  }
}

// A key log cut by a size limit ends at its last whole line, and replays
// to there (with --frames where its end is missing).
TEST_F(Cli, ACutKeyLogEndsAtAWholeLine) {
  {
    std::ofstream many(dir / "many.keys");
    for (int i = 0; i < 600; ++i) many << (i % 2 ? "down\n" : "up\n");
  }
  const char* full = "bash -c \"ulimit -f 1; exec \\\"\\$0\\\" \\\"\\$@\\\"\"";
  const Outcome cut =
      run("--backend headless --frames 600 --keys-file many.keys --log-keys run.keys", "", full);
  EXPECT_EQ(cut.code, 74) << cut.err;
  const std::string log = slurp(dir / "run.keys");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n') << "cut at a whole line: ..." << log.substr(log.size() - 20);
  const Outcome replay = run("--backend headless --frames 600 --keys-file run.keys");
  EXPECT_EQ(replay.code, 0) << replay.err;
}

// A file that could be written in a folder that cannot: the folder is
// named as the reason (the output is made beside its target).
TEST_F(Cli, AFolderThatCannotBeWrittenIsNamed) {
  fs::create_directories(dir / "shared");
  std::ofstream(dir / "shared" / "existing.png") << "earlier";
  fs::permissions(dir / "shared" / "existing.png", static_cast<fs::perms>(0666));
  fs::permissions(dir / "shared", static_cast<fs::perms>(0755));
  fs::permissions(dir, static_cast<fs::perms>(0777));
  // Root writes any folder: the run is made another user's there.
  const std::string as =
      geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups" : "";
  if (geteuid() != 0) fs::permissions(dir / "shared", static_cast<fs::perms>(0555));
  const Outcome r = run("--backend headless --frames 3 --screenshot shared/existing.png", "", as);
  EXPECT_EQ(r.code, 74);
  EXPECT_NE(r.err.find("cannot write shared/existing.png: the folder shared cannot be written"),
            std::string::npos)
      << r.err;
  fs::permissions(dir / "shared", static_cast<fs::perms>(0755));
  EXPECT_EQ(slurp(dir / "shared" / "existing.png"), "earlier");
}

// An output that fails mid-run (a GIF into a full device) ends the run, and
// every other output covers the same frames as the key log's replay: the
// WAV after it in the run's order took the failing frame too.
TEST_F(Cli, EveryOutputCoversTheSameFrames) {
  fs::create_symlink("/dev/full", dir / "full.gif");
  const Outcome failed =
      run("--backend headless --frames 50 --keys 'wait:1 + up' --record full.gif --wav run.wav "
          "--log-keys run.keys --screenshot run.png");
  EXPECT_EQ(failed.code, 74) << failed.err;
  EXPECT_NE(failed.err.find("cannot write full.gif: No space left on device"), std::string::npos)
      << failed.err;
  EXPECT_NE(slurp(dir / "run.keys").find("# an output failed after frame 3"), std::string::npos)
      << slurp(dir / "run.keys");
  const Outcome replay =
      run("--backend headless --keys-file run.keys --wav replay.wav --screenshot replay.png");
  EXPECT_EQ(replay.code, 0) << replay.err;
  EXPECT_EQ(fs::file_size(dir / "run.wav"), fs::file_size(dir / "replay.wav"));
  EXPECT_TRUE(slurp(dir / "run.wav") == slurp(dir / "replay.wav"));
  EXPECT_TRUE(slurp(dir / "run.png") == slurp(dir / "replay.png"));
}

// A headless recording longer than a second shows its progress on a
// terminal, over one line, and clears it at the end; elsewhere it says nothing.
TEST_F(Cli, ALongRecordingShowsItsProgressOnATerminal) {
  if (std::string_view(ONDRIVEX_LAUNCHER) != "") GTEST_SKIP() << "a terminal of the host's";
  const std::string cmd = "cd '" + dir.string() + "' && script -qec \"'" + ONDRIVEX_BIN +
                          "' --backend headless --fps 70 --frames 120 --wav run.wav\" /dev/null"
                          " >typescript.txt 2>&1 </dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string seen = slurp(dir / "typescript.txt");
  EXPECT_NE(seen.find("\rondrivex: recording run.wav: frame "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" of 120 ("), std::string::npos) << seen;
  EXPECT_EQ(seen.find('\n'), std::string::npos) << "one line, written over: " << seen;
  EXPECT_TRUE(seen.ends_with("\r\033[K")) << "cleared at the end: " << seen;
  const Outcome piped = run("--backend headless --fps 70 --frames 120 --wav run.wav");
  EXPECT_EQ(piped.code, 0);
  EXPECT_EQ(piped.err, "") << "no progress where standard error is no terminal";
}

// Every end is clean: a key log that cannot be written stops the run at
// once, a closed pipe on standard output does not change the exit code,
// closed standard descriptors take no output's place.
TEST_F(Cli, EveryEndIsClean) {
  const Outcome full =
      run("--backend headless --fps 70 --frames 100000 --log-keys /dev/full", "", "timeout 20");
  EXPECT_EQ(full.code, 74) << "at once, not after 100000 frames: " << full.err;
  EXPECT_NE(full.err.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << full.err;

  // Standard output a pipe nobody reads (its reading end closed before the
  // run starts): the break still exits 255.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  const int broken = std::system(("cd '" + dir.string() + "' && exec " + ONDRIVEX_LAUNCHER + " '" +
                                  ONDRIVEX_BIN + "' --backend headless --keys 'wait:3 ctrl-break'" +
                                  " >&" + std::to_string(fds[1]) + " 2>err.txt </dev/null")
                                     .c_str());
  close(fds[1]);
  EXPECT_TRUE(WIFEXITED(broken) && WEXITSTATUS(broken) == 255)
      << "status " << broken << ": " << slurp(dir / "err.txt");

  // Standard error closed: the failing screenshot's message goes nowhere, not into the log.
  const std::string closed_fds = "sh -c 'exec \"$0\" \"$@\" <&- >&- 2>&-'";
  const Outcome closed =
      run("--backend headless --keys 'up wait:2' --frames 3 --log-keys fd.keys "
          "--screenshot fd.png",
          "", closed_fds);
  EXPECT_EQ(closed.code, 0);
  EXPECT_EQ(run("--backend headless --keys-file fd.keys --screenshot replay.png").code, 0)
      << slurp(dir / "fd.keys");
  EXPECT_EQ(slurp(dir / "fd.png"), slurp(dir / "replay.png"));
  fs::create_directories(dir / "gone");
  const Outcome failed =
      run("--backend headless --frames 3 --log-keys fd2.keys --screenshot "
          "gone/x.png",
          "", "sh -c 'chmod a-w gone; exec \"$0\" \"$@\" 2>&-'");
  const std::string log = slurp(dir / "fd2.keys");
  EXPECT_EQ(log.find("cannot"), std::string::npos) << log;
}

TEST_F(Cli, KeyScriptFilesAreCheckedAndBounded) {
  fs::create_directories(dir / "folder");
  std::ofstream(dir / "bad.keys") << "+ -\n# fine so far\n  up nope\n";
  std::ofstream(dir / "ok.keys") << "+ + # two pluses\nwait:2 esc\n";
  std::ofstream(dir / "bom.keys") << "\xEF\xBB\xBFup esc\n";
  std::ofstream(dir / "utf16.keys") << std::string("\xFF\xFEu\0p\0 \0e\0s\0c\0", 14);
  {
    std::ofstream big(dir / "big.keys");
    const std::string line(1 << 20, '+');
    for (int i = 0; i < 17; ++i) big << line << "\n";
  }
  const struct {
    const char* args;
    const char* before;  // a command that feeds standard input
    int code;
    const char* err_part;
  } cases[] = {
      {"--keys-file folder", "", 2, "is not a file or a pipe"},
      {"--keys-file /dev/zero", "", 2, "is not a file or a pipe"},
      {"--keys-file missing.keys", "", 2, "cannot read the key script missing.keys"},
      {"--keys-file bad.keys", "", 2, "bad.keys: line 3: unknown key 'nope'"},
      {"--keys-file big.keys", "", 2, "is larger than 16 MiB"},
      // A pipe is typed as it arrives: what comes after esc is never waited for.
      {"--keys-file -", "(echo esc; exec yes +) |", 0, ""},
      {"--keys-file -", "yes + | head -c 999 |", 2, "the key script ended without esc"},
      {"--keys-file -", "(echo '+ +'; echo 'wait:x esc') |", 2,
       "-: line 2: 'wait:x' is not a wait"},
      {"--keys-file bom.keys", "", 0, ""},
      {"--keys-file utf16.keys", "", 2, "utf16.keys: line 1: not UTF-8 or ASCII text"},
      {"--keys-file /bin/sh", "", 2, "not UTF-8 or ASCII text"},
      {"--keys key:27:0", "", 0, ""},
      {"--keys 'wait:-1 esc'", "", 2, "'wait:-1' is not a wait (wait:N takes N from 0 to"},
      {"--keys-file ok.keys", "", 0, ""},
      {"--keys-file ok.keys --keys up", "", 2, "--keys and --keys-file cannot be used together"},
      {"--keys-file -", "cat ok.keys |", 0, ""},
      // Far more than the 64 KiB a pipe's reader keeps: what was played is let go.
      {"--keys-file -", "{ yes up | head -25000; echo esc; } |", 0, ""},
      {"--keys-file -", "{ yes 'up down + -' | head -9000; echo esc; } | cat |", 0, ""},
      {"--keys-file -", "{ yes up | head -25000; echo 'nope esc'; } |", 2,
       "-: line 25001: unknown key 'nope'"},
      // A FIFO's writer may come after the run has started: it is waited for.
      {"--keys-file fifo", "rm -f fifo && mkfifo fifo && { (sleep 1; echo 'up esc' >fifo) & } &&",
       0, ""},
      {"--keys 'wait:1000000001'", "", 2, "waits too long (wait:N takes N from 0 to 1000000000)"},
      {"", "", 2, "would never end; add --frames N"},
      {"--keys '+ - up'", "", 2, "would never end"},
  };
  for (const auto& c : cases) {
    const Outcome r = run(std::string("--backend headless ") + c.args, "", "", c.before);
    EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST_F(Cli, KeyScriptMemoryIsItsSize) {
  {
    std::ofstream big(dir / "big.keys");
    std::string line;
    for (int i = 0; i < (1 << 19); ++i) line += "+ ";
    for (int i = 0; i < 12; ++i) big << line << "\n";  // 12 MiB of keys, one a frame
  }
  auto peak_kb = [&](const std::string& keys) {
    const Outcome r = run("--backend headless --frames 1 " + keys, "",
                          "/usr/bin/time -f %M -o " + (dir / "rss.txt").string());
    EXPECT_EQ(r.code, 0) << r.err;
    return std::stol(slurp(dir / "rss.txt"));
  };
  const long plain = peak_kb(""), with_script = peak_kb("--keys-file big.keys");
  EXPECT_LT(with_script - plain, 12 * 1024 * 3 / 2) << "KB more for a 12 MiB script";
}

// An output that cannot be written is an error, whatever it is: standard
// output the caller closed, a key log whose folder went during the run. The
// null device is never "the same file".
TEST_F(Cli, AnOutputLostOrClosedFailsAndTheNullDeviceIsNoOnesFile) {
  const std::string closed = "sh -c 'exec \"$0\" \"$@\" >&-'";
  const std::string removed = "sh -c 'mkdir -p sub; (sleep 0.5; rm -rf sub) & exec \"$0\" \"$@\"'";
  const struct {
    const char* args;
    const std::string& wrapper;
    int code;
    const char* err_part;
  } cases[] = {
      {"--frames 2 --screenshot /dev/stdout", closed, 74,
       "cannot write /dev/stdout: its descriptor 1 was closed"},
      {"--frames 2 --log-keys /dev/fd/1", closed, 74, "its descriptor 1 was closed"},
      {"--fps 70 --frames 100 --log-keys sub/k.keys", removed, 74,
       "cannot write sub/k.keys: its folder was removed during the run"},
      {"--fps 70 --frames 100 --screenshot sub/k.png", removed, 74, "cannot write sub/k.png"},
      {"--frames 2 --screenshot /dev/null --wav /dev/null --log-keys /dev/null", "", 0, ""},
  };
  for (const auto& c : cases) {
    const Outcome r = run(std::string("--backend headless ") + c.args, "", c.wrapper);
    EXPECT_EQ(r.code, c.code) << c.args << ": " << r.err;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.args << ": " << r.err;
  }
}

// A FIFO's writer is waited for with the break armed: opening it does not
// block, and SIGINT a second in is the break.
TEST_F(Cli, AFifoWithoutAWriterTakesTheBreak) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  const Outcome r =
      // (Two seconds in, not one: a loaded machine starts a sanitized build slowly.)
      run("--backend headless --keys-file fifo", "", "timeout --preserve-status -k 5 -s INT 2");
  EXPECT_EQ(r.code, 255) << r.err;
  EXPECT_EQ(r.out, "^C\n");
}

// A piped script that never finishes a token holds up neither the frames
// nor the break, and is not kept: a frame reads a bounded amount, and a
// token longer than any key is bad at once.
TEST_F(Cli, AStreamThatNeverEndsATokenHoldsUpNothing) {
  const struct {
    const char* feed;
    int code;  // with --frames 100
    const char* err_part;
  } cases[] = {
      {"yes '' |", 0, ""},
      {"yes wait:0 |", 0, ""},
      {"yes ' ' | tr -d '\\n' |", 0, ""},
      {"{ printf '+ #'; yes x | tr -d '\\n'; } |", 0, ""},
      {"yes a | tr -d '\\n' |", 2,
       "-: line 1: 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...' is longer than any key"},
      {"{ echo up; echo; yes x | tr -d '\\n'; } |", 2, "-: line 3: 'xxxxxxxx"},
  };
  const std::string time = "/usr/bin/time -f %M -o " + (dir / "rss.txt").string();
  const Outcome plain = run("--backend headless --frames 100", "", time);
  ASSERT_EQ(plain.code, 0);
  // The peak in KB, on the last line (after "Command exited with..." where it failed).
  const auto peak_kb = [&] {
    const std::string text = slurp(dir / "rss.txt");
    return std::stol(text.substr(text.find_last_of('\n', text.size() - 2) + 1));
  };
  const long plain_kb = peak_kb();
  for (const auto& c : cases) {
    const Outcome r = run("--backend headless --fps 0 --keys-file - --frames 100", "",
                          time + " timeout -k 1 20", c.feed);
    EXPECT_EQ(r.code, c.code) << c.feed << ": " << r.err;
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.feed << ": " << r.err;
    // 100 frames read 6.4 MB of it: none of it kept.
    EXPECT_LT(peak_kb() - plain_kb, 2048) << c.feed;
    if (c.code != 0) continue;
    const Outcome broken = run("--backend headless --keys-file -", "",
                               "timeout --preserve-status -k 5 -s INT 1", c.feed);
    EXPECT_EQ(broken.code, 255) << c.feed << ": " << broken.err;
    EXPECT_EQ(broken.out, "^C\n") << c.feed;
  }

  // A long script on one line, through a pipe: what has been played is let
  // go, so it takes about what is still to be read, not the line.
  {
    std::ofstream big(dir / "line.keys");
    for (int i = 0; i < (1 << 19) + (1 << 17); ++i) big << "wait:0 ";  // 4.4 MiB: 70 frames
    big << "esc\n";
  }
  const Outcome line = run("--backend headless --fps 0 --keys-file -", "", time, "cat line.keys |");
  EXPECT_EQ(line.code, 0) << line.err;
  EXPECT_LT(peak_kb() - plain_kb, 1024) << "KB more for 4 MiB on one line";
}

// A recorded GIF decoded frame by frame: each kept frame is the page of its
// frame (the run's PNG recording) and starts within 1 cs of that frame's
// time on the run's clock, delays of at least 2 cs add up to the run's time,
// and the last shown page is the last frame. As shown, each frame is the
// --as-shown PNG of its frame but for the 16 levels of its palette, and where
// a trace meets a line.
TEST_F(Cli, GifRecordingKeepsExactPagesOnTime) {
  const std::string keys = "+ wait:3 up / wait:4 . down";
  std::string every_frame;  // a key read in every frame, the last one too
  for (int i = 0; i < 140; ++i) every_frame += "+ - ";
  const struct {
    int frames;
    std::string keys;
    int hz;
    bool shown = false;
    bool beam = false;
  } cases[] = {
      {23, keys, 70},              // the last frame kept as it comes
      {24, keys, 70},              // the last frame 1.43 cs after the last kept one: 2 cs after it
      {280, every_frame, 70},      // the same, far into a run
      {8, keys, 90},               // the last one 0.78 cs after the last kept one: in its place
      {24, keys, 70, true},        // as shown
      {24, keys, 70, true, true},  // with the beam, its afterglow by the GIF's clock
  };
  for (const auto& c : cases) {
    const std::string args =
        "--backend headless --keys '" + c.keys + "' --frames " + std::to_string(c.frames) +
        (c.hz != 70 ? " --fps " + std::to_string(c.hz) : "") +  // else unpaced: as at 70
        (c.shown ? " --as-shown" : "") + (c.beam ? " --beam" : "");
    const int height = c.shown ? 480 : 350;
    fs::remove_all(dir / "pngs");
    ASSERT_EQ(run(args + " --record run.gif --screenshot last.png").code, 0);
    ASSERT_EQ(run(args + " --record pngs").code, 0);
    int error = 0;
    GifFileType* gif = DGifOpenFileName((dir / "run.gif").c_str(), &error);
    ASSERT_NE(gif, nullptr);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    ASSERT_EQ(gif->SWidth, 640);
    ASSERT_EQ(gif->SHeight, height);
    std::vector<uint8_t> canvas(static_cast<size_t>(640) * height, 0);
    int total_cs = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& saved = gif->SavedImages[i];
      const GifImageDesc& d = saved.ImageDesc;
      for (int y = 0; y < d.Height; ++y) {
        for (int x = 0; x < d.Width; ++x) {
          canvas[(d.Top + y) * 640 + d.Left + x] = saved.RasterBits[y * d.Width + x];
        }
      }
      // At 70 or 90 Hz a frame is kept every 2 frames, 2.86 or 2.22 cs: frames 1, 3,
      // 5, ..., and the last shown one.
      const int shown = i + 1 == gif->ImageCount ? c.frames : 2 * i + 1;
      EXPECT_NEAR(total_cs, (shown - 1) * 100.0 / c.hz, 1.0)
          << "GIF frame " << i << " (shown frame " << shown << " of " << c.frames << ") starts";
      GraphicsControlBlock gcb{};
      DGifSavedExtensionToGCB(gif, i, &gcb);
      EXPECT_GE(gcb.DelayTime, 2) << "frame " << i;
      total_cs += gcb.DelayTime;
      char name[32];
      std::snprintf(name, sizeof name, "frame-%06d.png", shown);
      const auto want = image(dir / "pngs" / name);
      int differing = 0;
      for (int p = 0; p < 640 * height; ++p) {
        const GifColorType color = gif->SColorMap->Colors[canvas[p]];
        const uint32_t got = (uint32_t{color.Red} << 16) | (color.Green << 8) | color.Blue;
        bool off = got != want.pixels[p];
        // As shown within half a level of 16; the beam's 240 shades as close but
        // where it crosses the graticule (a blend of both that no shade holds).
        for (int shift = 0; c.shown && shift < 24; shift += 8) {
          off = std::abs(static_cast<int>(got >> shift & 0xFF) -
                         static_cast<int>(want.pixels[p] >> shift & 0xFF)) > 9;
          if (off) break;
        }
        differing += off;
      }
      EXPECT_LE(differing, c.beam    ? 200
                           : c.shown ? 40
                                     : 0)
          << "GIF frame " << i << " against shown frame " << shown;
      if (i + 1 == gif->ImageCount) {
        const auto last = image(dir / "last.png");
        EXPECT_EQ(want.pixels, last.pixels) << "the last GIF frame is the last shown page";
      }
    }
    if (c.keys.find('.') == std::string::npos) {
      char before[32];
      std::snprintf(before, sizeof before, "frame-%06d.png", c.frames - 1);
      ASSERT_NE(image(dir / "pngs" / before).pixels, image(dir / "last.png").pixels)
          << "the figure still turns at the end";
    }
    EXPECT_GE(gif->ImageCount, (c.frames + 1) / 2);
    EXPECT_LE(gif->ImageCount, c.frames / 2 + 1);
    EXPECT_NEAR(total_cs, c.frames * 100.0 / c.hz, 1.6) << c.frames << " frames";
    DGifCloseFile(gif, &error);
  }
}

// A GIF holds no frame in memory: the peak of a run of 10,000 frames is the
// peak of one of 1,000 within 512 KB (57 bytes a frame), each the median of
// five runs, since a single run's peak moves by a few hundred KB and now and
// then one comes out 600 KB low (which made the least of three fail).
TEST_F(Cli, GifRecordingMemoryStaysFlat) {
  if (std::string_view(ONDRIVEX_LAUNCHER) != "") {
    // The peak is the emulator's then: its translated code grows for the
    // first 10,000 frames or so (20.4 MB after 1,000, 21.8 after 10,000,
    // 21.7 after 30,000), which hides the program's own.
    GTEST_SKIP() << "the emulator's memory, not the program's; the native suites measure it";
  }
  auto peak_kb = [&](int frames) {
    std::vector<long> peaks;
    for (int sample = 0; sample < 5; ++sample) {
      const Outcome r =
          run("--backend headless --frames " + std::to_string(frames) + " --record long.gif", "",
              "/usr/bin/time -f %M -o " + (dir / "rss.txt").string());
      EXPECT_EQ(r.code, 0) << r.err;
      peaks.push_back(std::stol(slurp(dir / "rss.txt")));
    }
    std::sort(peaks.begin(), peaks.end());
    return peaks[peaks.size() / 2];
  };
  const long short_run = peak_kb(1'000), long_run = peak_kb(10'000);
  EXPECT_LT(long_run - short_run, 512)
      << short_run << " KB after 1,000 frames, " << long_run << " KB after 10,000";
}

// A run's key log replays it: the same last picture and the same end, for
// every way a run ends.
TEST_F(Cli, KeyLogReplaysTheRunExactly) {
  const struct {
    const char* run;
    int code;
  } cases[] = {
      {"--keys '+ + up wait:5 / . down right' --frames 30", 0},
      {"--keys '- wait:2 * * left esc'", 0},
      {"--keys '0 0 wait:4 ctrl-c up ctrl-break' --frames 50", 255},
      {"--keys 'f1 home ins del pgdn hash a Z ~'  --frames 15", 0},
  };
  for (const auto& c : cases) {
    const Outcome live = run(std::string("--backend headless --log-keys run.keys --screenshot "
                                         "live.png ") +
                             c.run);
    EXPECT_EQ(live.code, c.code) << c.run << ": " << live.err;
    const Outcome replay = run("--backend headless --keys-file run.keys --screenshot replay.png");
    EXPECT_EQ(replay.code, c.code) << c.run << ": " << replay.err << slurp(dir / "run.keys");
    EXPECT_EQ(replay.out, live.out) << c.run;
    EXPECT_EQ(slurp(dir / "replay.png"), slurp(dir / "live.png")) << c.run;
  }
  EXPECT_EQ(run("--backend headless --frames 2 --log-keys /nonexistent/k.keys").code, 74);
  // A file name with a newline stays in the header's comment: the replay
  // does not read the rest of the name as keys.
  const std::string odd = "\"$(printf 'log\\nesc')\"";
  ASSERT_EQ(run("--backend headless --keys 'up wait:3 +' --frames 9 --screenshot live.png "
                "--log-keys " +
                odd)
                .code,
            0);
  const Outcome odd_replay =
      run("--backend headless --keys-file " + odd + " --screenshot replay.png");
  EXPECT_EQ(odd_replay.code, 0) << odd_replay.err;
  EXPECT_EQ(slurp(dir / "replay.png"), slurp(dir / "live.png"));
  // A streamed script that ends or goes bad: the log says which.
  const struct {
    const char* feed;
    const char* said;
  } ends[] = {
      {"echo '+ up' |", "# the key script ended without esc after frame 3"},
      {"echo '+ nope' |", "# the key script had a bad token or could not be read after frame 2"}};
  for (const auto& e : ends) {
    EXPECT_EQ(run("--backend headless --keys-file - --log-keys ended.keys", "", "", e.feed).code,
              2);
    EXPECT_NE(slurp(dir / "ended.keys").find(e.said), std::string::npos)
        << slurp(dir / "ended.keys");
  }
}

// The help names what the parser takes: every option it shows is one, and
// the backends are the ones --backend takes.
TEST_F(Cli, TheHelpListsTheKeyTablesNames) {
  const std::string help = run("--help").out;
  const size_t at = help.find("a key name (");
  ASSERT_NE(at, std::string::npos);
  std::istringstream list(help.substr(at + 12, help.find(')', at) - at - 12));
  std::set<std::string> listed;
  for (std::string w; list >> w;) listed.insert(w);
  // The function keys as one range; hash is told with the characters.
  std::set<std::string> want;
  for (const pc::keys::NamedKey& k : pc::keys::named()) {
    const std::string name(k.name);
    if (name != "hash")
      want.insert(name.size() > 1 && name[0] == 'f' && std::isdigit(name[1]) ? "f1..f12" : name);
  }
  EXPECT_EQ(listed, want);
}

TEST_F(Cli, HelpAndVersion) {
  const Outcome help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(run("-h").out, help.out);
  size_t options = 0;
  for (size_t at = help.out.find("  --"); at != std::string::npos;
       at = help.out.find("  --", at + 1)) {
    const size_t end = help.out.find_first_of(" \n", at + 2);
    const std::string option = help.out.substr(at + 2, end - at - 2);
    if (option == "--") continue;
    ++options;
    const Outcome r = run(option + " 1 --frames 1 --backend headless");
    EXPECT_EQ(r.err.find("unknown option '" + option + "'"), std::string::npos) << r.err;
  }
  EXPECT_GE(options, 13u) << "the options' lines are found";
  const Outcome bad = run("--backend paper");
  const std::string takes = "--backend takes ";
  const std::string names =
      bad.err.substr(bad.err.find(takes) + takes.size(),
                     bad.err.find(", not") - bad.err.find(takes) - takes.size());
  std::string flat;  // the help's lines joined, its indents squeezed
  for (const char c : help.out) {
    if ((c == ' ' || c == '\n') && (flat.empty() || flat.back() == ' ')) continue;
    flat += c == '\n' ? ' ' : c;
  }
  // The help offers the backends a native build can have (not the page's).
  EXPECT_EQ(names, table_names(false));
  EXPECT_NE(flat.find("--backend NAME " + table_names(true) + " "), std::string::npos) << flat;
  for (const displays::Backend& b : displays::backends()) {
    if (b.native) continue;
    EXPECT_FALSE(std::regex_search(flat, std::regex("\\b" + std::string(b.about->name) + "\\b")))
        << "the help offers the " << b.about->name << " backend: " << flat;
  }
  EXPECT_EQ(run("--backend headless --frames 1 --").code, 0);
  const Outcome extra = run("--backend headless --frames 1 -- more");
  EXPECT_EQ(extra.code, 2);
  EXPECT_NE(extra.err.find("unexpected argument 'more'"), std::string::npos) << extra.err;
  std::vector<std::string> built;
  for (const displays::Backend& b : displays::backends()) {
    if (b.built()) built.emplace_back(b.about->name);
  }
  std::string has = "; this build has ";
  for (size_t i = 0; i < built.size(); ++i) {
    has += (i == 0 ? "" : i + 1 == built.size() ? " and " : ", ") + built[i];
  }
  EXPECT_NE(flat.find(has + " --fps N"), std::string::npos) << "the backends built: " << flat;
  const Outcome version = run("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("ondrivex ", 0), 0u);
  // Text that cannot be written is an error, not a silent exit 0: a full
  // disk, or standard output closed.
  for (const char* arg : {"--help", "--version"}) {
    for (const char* out : {">/dev/full", ">&-"}) {
      const std::string cmd = std::string(ONDRIVEX_LAUNCHER) + " '" + ONDRIVEX_BIN + "' " + arg +
                              " " + out + " 2>'" + (dir / "err.txt").string() + "'";
      const int status = std::system(cmd.c_str());
      EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 74) << arg << " " << out;
      EXPECT_NE(slurp(dir / "err.txt").find("cannot write the"), std::string::npos)
          << arg << " " << out;
    }
  }
}

}  // namespace
