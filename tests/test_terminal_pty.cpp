// The terminal backend on a pseudo-terminal that answers as each test
// scripts it: what ends a run and what gives the terminal back, answers
// that come late or in pieces, a key script that never comes or never ends,
// sizes no terminal has, and outputs that would land on the picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "pty_run.h"
#include "scratch_dir.h"

namespace {

using test::PtyRun;
using test::slurp;

// xterm-256color's: the alternate screen taken and left, the cursor shown.
constexpr std::string_view ENTER = "\x1b[?1049h";
constexpr std::string_view LEAVE = "\x1b[?1049l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";

// A terminal that draws cells and answers at once.
const PtyRun::Answer CELLS{"\x1b[c", {{0, "\x1b[?62;22c"}}};

int exit_code(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Whether the terminal was given back: the screen left after it was taken,
// the cursor shown, and the line discipline's echo and editing back.
void expect_given_back(const PtyRun& run, const std::string& what) {
  const std::string& out = run.output();
  const size_t entered = out.rfind(ENTER);
  ASSERT_NE(entered, std::string::npos) << what << ": the screen was never taken";
  EXPECT_NE(out.find(LEAVE, entered), std::string::npos) << what;
  EXPECT_NE(out.find(SHOW_CURSOR, entered), std::string::npos) << what;
  const struct termios mode = run.mode();
  EXPECT_TRUE((mode.c_lflag & ECHO) && (mode.c_lflag & ICANON)) << what;
}

class TerminalPty : public test::InScratchDir {
 protected:
  void SetUp() override {
    if (*ONDRIVEX_LAUNCHER != '\0') GTEST_SKIP() << "not under an emulator";
    InScratchDir::SetUp();
  }
  // The program with `args`, in the test's folder; `before` feeds it.
  std::string command(const std::string& args, const std::string& before = "") const {
    return "cd '" + dir.string() + "' && " + before + " exec '" + ONDRIVEX_BIN +
           "' --backend terminal " + args;
  }
  // The key log's lines that are not comments.
  std::vector<std::string> logged_keys(const std::string& name) const {
    std::vector<std::string> keys;
    std::istringstream in(slurp(dir / name));
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line[0] != '#') keys.push_back(line);
    }
    return keys;
  }
};

// Every signal whose default ends the process gives the terminal back
// before it does.
TEST_F(TerminalPty, EverySignalThatEndsTheRunGivesTheTerminalBack) {
  const int signals[] = {SIGUSR1, SIGUSR2,   SIGALRM, SIGXCPU,   SIGPWR,       SIGTRAP,
                         SIGSYS,  SIGVTALRM, SIGPROF, SIGSTKFLT, SIGRTMIN + 3, SIGSEGV};
  for (const int sig : signals) {
    const std::string what = std::string("signal ") + std::to_string(sig);
    PtyRun run(command("--fps 70"), {CELLS});
    ASSERT_TRUE(run.wait_for(ENTER)) << what;
    run.pass(200);
    EXPECT_FALSE(run.mode().c_lflag & ICANON) << what << ": raw while the picture is up";
    run.signal(sig);
    const int status = run.wait_exit();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << what << ": status " << status;
    expect_given_back(run, what);
  }
}

// A piped script that never finishes a token leaves the keys working:
// Ctrl-\ is the break, Esc ends the program.
TEST_F(TerminalPty, AStreamThatNeverEndsATokenLeavesTheKeys) {
  const struct {
    const char* typed;
    int code;
  } cases[] = {{"\x1c", 255}, {"\x1b", 0}};
  for (const auto& c : cases) {
    PtyRun run(command("--keys-file -", "yes '' |"), {CELLS});
    ASSERT_TRUE(run.wait_for(ENTER));
    run.pass(300);
    run.type(c.typed);
    EXPECT_EQ(exit_code(run.wait_exit(5000)), c.code) << c.code;
    expect_given_back(run, std::to_string(c.code));
  }
}

// A FIFO's writer that has not come: a line says so, and Esc ends the run.
TEST_F(TerminalPty, WaitingForAFifosWriterSaysSoAndTakesEsc) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  PtyRun run(command("--keys-file fifo"), {CELLS});
  ASSERT_TRUE(run.wait_for(ENTER));
  EXPECT_TRUE(run.wait_for("waiting for the key script fifo", 2000)) << run.output();
  run.type("\x1b");
  EXPECT_EQ(exit_code(run.wait_exit(5000)), 0);
  expect_given_back(run, "fifo");
}

// While the terminal's answers are due, what it sends is answers, however
// it comes: an Esc and the rest 400 ms later; a kitty reply and the device
// attributes in three reads 10 ms apart with ESCDELAY=0. No key is read.
TEST_F(TerminalPty, AnswersInPiecesAreNeverKeys) {
  const struct {
    const char* env;
    PtyRun::Answer answer;
  } cases[] = {
      {"", {"\x1b[c", {{0, "\x1b"}, {400, "[?62;4;22c"}}}},
      {"ESCDELAY=0", {"\x1b[c", {{0, "\x1b_Gi=31;O"}, {10, "K\x1b\\\x1b[?62;"}, {10, "4;22c"}}}},
      {"ESCDELAY=0", {"\x1b[c", {{0, "\x1b"}, {10, "_Gi=31;OK\x1b"}, {10, "\\\x1b[?62;4;22c"}}}},
  };
  for (const auto& c : cases) {
    const std::string what = std::string(c.env) + " " + c.answer.pieces[1].bytes;
    PtyRun run(std::string(c.env) + " " + command("--fps 70 --frames 70 --log-keys keys.log"),
               {c.answer}, {80, 24, 640, 384});
    EXPECT_EQ(exit_code(run.wait_exit(10000)), 0) << what;
    EXPECT_EQ(logged_keys("keys.log"), std::vector<std::string>{"wait:69 esc"}) << what;
  }
}

// Pictures and sound are not poured over the terminal: a usage error.
TEST_F(TerminalPty, BinaryOutputIsNotWrittenOntoTheTerminal) {
  const struct {
    const char* args;
    int code;
  } cases[] = {
      {"--frames 5 --wav /dev/stdout", 2},
      {"--frames 5 --screenshot /dev/tty", 2},
      {"--frames 5 --record /dev/stderr.gif --screenshot /proc/self/fd/1", 2},
      {"--frames 5 --log-keys /dev/stdout", 0},  // text
  };
  for (const auto& c : cases) {
    PtyRun run(command(c.args), {CELLS});
    EXPECT_EQ(exit_code(run.wait_exit()), c.code) << c.args;
    if (c.code == 2) {
      EXPECT_NE(run.output().find("is a terminal, and a terminal is not written binary data"),
                std::string::npos)
          << c.args << ": " << run.output().substr(0, 400);
      EXPECT_EQ(run.output().find("RIFF"), std::string::npos) << c.args;
      EXPECT_EQ(run.output().find("PNG"), std::string::npos) << c.args;
    }
  }
}

// Sizes no terminal has: the picture drawn within bounds, in bounded memory
// and time, and no overflow (the sanitizers' build checks that).
TEST_F(TerminalPty, HugeTerminalsAreDrawnWithinBounds) {
  const struct {
    PtyRun::Size size;
    std::vector<PtyRun::Answer> answers;
  } cases[] = {
      {{65535, 65535, 0, 0}, {CELLS}},
      {{1000, 3000, 0, 0},
       {{"\x1b[14t", {{0, "\x1b[4;999999;999999t"}}}, {"\x1b[c", {{0, "\x1b[?62;4;22c"}}}}},
  };
  for (const auto& c : cases) {
    const std::string what = std::to_string(c.size.cols) + " x " + std::to_string(c.size.rows);
    PtyRun run(command("--fps 70 --frames 10"), c.answers, c.size);
    EXPECT_EQ(exit_code(run.wait_exit(20000)), 0) << what;
    EXPECT_LT(run.peak_kb(), 300 * 1024) << what;
  }
}

}  // namespace
