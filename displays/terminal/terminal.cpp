// Terminal backend: the visual page as braille cells in a plain terminal
// (over SSH, on a server, in a text console), keys from raw input.
//   implements: open (raw mode, alternate screen, hidden cursor), present (at
//     most 30 pictures a second, changes only), poll (decoded keystrokes, the
//     break, suspend, resize), close (everything given back as it was found)
//   limitations: needs a terminal of at least 40 x 12 that speaks the usual
//     VT/xterm sequences; Ctrl-Z suspends instead of typing character 26
//   configuration: COLORTERM=truecolor|24bit for 24-bit colour, else 256 colours
//   dependencies: POSIX termios and signals only; draws and reads on /dev/tty, so
//     standard output stays the program's own ("^C", error lines)
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "displays/displays.h"
#include "displays/terminal/term_braille.h"
#include "displays/terminal/term_input.h"

namespace displays {
namespace {

using pc::Keyboard;
using pc::PageView;

using Clock = std::chrono::steady_clock;
constexpr auto MIN_PICTURE_INTERVAL = std::chrono::microseconds(1'000'000 / 30);

// What the signal handlers see: flags for the frame loop, and what a fatal
// signal must give back before the process dies. (The signals that ask the
// program to stop are the machine's: they are the break on every display.)
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_raw = 0;
int g_tty = -1;  // the controlling terminal: standard output stays the program's own
struct termios g_saved;

constexpr char ENTER_SEQ[] = "\x1b[?1049h\x1b[?25l\x1b[2J";
constexpr char LEAVE_SEQ[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";

void write_all(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(g_tty, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {g_tty, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone (a hang-up): nothing more can be shown
    }
  }
}

// Async-signal-safe: only write(2) and tcsetattr(3).
void restore_terminal() {
  if (!g_raw) return;
  g_raw = 0;
  write_all(LEAVE_SEQ, sizeof LEAVE_SEQ - 1);
  tcsetattr(g_tty, TCSAFLUSH, &g_saved);
}

bool enter_raw() {
  struct termios raw = g_saved;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON | INLCR | IGNCR);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // ISIG off: Ctrl-C arrives as the character 3, as on the PC.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(g_tty, TCSAFLUSH, &raw) != 0) return false;
  g_raw = 1;
  write_all(ENTER_SEQ, sizeof ENTER_SEQ - 1);
  return true;
}

void on_winch(int) { g_resized = 1; }
void on_tstp(int) { g_stop = 1; }
void on_cont(int) { g_continued = 1; }
void on_fatal(int sig) {
  restore_terminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

constexpr int HANDLED[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void install(int sig, void (*handler)(int), struct sigaction& old) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = (handler == on_fatal) ? SA_RESETHAND : 0;
  sigaction(sig, &sa, &old);
}

void (*handler_for(int sig))(int) {
  switch (sig) {
    case SIGWINCH:
      return on_winch;
    case SIGTSTP:
      return on_tstp;
    case SIGCONT:
      return on_cont;
    default:
      return on_fatal;
  }
}

bool terminal_size(int& cols, int& rows) {
  struct winsize ws {};
  if (ioctl(g_tty, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  cols = ws.ws_col;
  rows = ws.ws_row;
  return true;
}

uint64_t now_ms() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

// A terminal that has no cursor addressing or colour cannot show the picture.
bool terminal_can_draw(std::string& why) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    why = "TERM is not set, so the terminal's abilities are unknown";
    return false;
  }
  if (std::strcmp(term, "dumb") == 0 || std::strcmp(term, "unknown") == 0) {
    why = std::string("the terminal (TERM=") + term + ") has no cursor addressing or colour";
    return false;
  }
  return true;
}

TermColors colors_from_environment() {
  const char* c = std::getenv("COLORTERM");
  if (c != nullptr && (std::strcmp(c, "truecolor") == 0 || std::strcmp(c, "24bit") == 0)) {
    return TermColors::TRUECOLOR;
  }
  return TermColors::INDEXED_256;
}

class Terminal final : public run::Display {
 public:
  Terminal() : screen_(colors_from_environment()) {}
  ~Terminal() override { close(); }

  bool open(double, std::string& why) override {
    if (!terminal_can_draw(why)) return false;
    g_tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (g_tty < 0) {
      why = "this process has no terminal";
      return false;
    }
    int cols = 0, rows = 0;
    if (!terminal_size(cols, rows)) {
      why = "cannot read the terminal's size";
      close();
      return false;
    }
    if (cols < BrailleScreen::MIN_COLS || rows < BrailleScreen::MIN_ROWS) {
      why = "the terminal is " + std::to_string(cols) + " x " + std::to_string(rows) +
            ", smaller than the 40 x 12 the picture needs";
      close();
      return false;
    }
    if (tcgetattr(g_tty, &g_saved) != 0) {
      why = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
      close();
      return false;
    }
    g_resized = 0;
    g_stop = 0;
    g_continued = 0;
    for (size_t i = 0; i < std::size(HANDLED); ++i)
      install(HANDLED[i], handler_for(HANDLED[i]), old_[i]);
    installed_ = true;
    if (!enter_raw()) {
      why = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
      close();
      return false;
    }
    screen_.resize(cols, rows);
    return true;
  }

  void present(const PageView& page) override {
    const auto now = Clock::now();
    if (!g_resized && now - last_picture_ < MIN_PICTURE_INTERVAL) return;
    last_picture_ = now;
    if (g_resized) {
      g_resized = 0;
      int cols = 0, rows = 0;
      if (terminal_size(cols, rows)) screen_.resize(cols, rows);
    }
    out_.clear();
    screen_.encode(page, out_);
    write_all(out_.data(), out_.size());
  }

  void poll(Keyboard& keyboard) override {
    if (g_stop) suspend();
    if (g_continued) resume();
    char buf[256];
    events_.clear();
    for (;;) {
      const ssize_t n = ::read(g_tty, buf, sizeof buf);
      if (n <= 0) break;
      decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), now_ms(), events_);
      if (n < static_cast<ssize_t>(sizeof buf)) break;
    }
    decoder_.idle(now_ms(), events_);
    for (const TermEvent& e : events_) {
      if (e.kind == TermEvent::KEY) keyboard.type(e.key);
      if (e.kind == TermEvent::BREAK) keyboard.press_break();
      if (e.kind == TermEvent::SUSPEND) suspend();
    }
  }

  void close() override {
    restore_terminal();
    if (installed_) {
      for (size_t i = 0; i < std::size(HANDLED); ++i) sigaction(HANDLED[i], &old_[i], nullptr);
      installed_ = false;
    }
    if (g_tty >= 0) {
      ::close(g_tty);
      g_tty = -1;
    }
  }

 private:
  // Ctrl-Z or SIGTSTP: give the terminal back, stop, and take it again on resume.
  void suspend() {
    g_stop = 0;
    restore_terminal();
    struct sigaction dfl {
    }, mine{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &mine);
    std::raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);  // here again after SIGCONT
    resume();
  }
  void resume() {
    g_continued = 0;
    enter_raw();  // the shell may have changed the mode while we were stopped
    int cols = 0, rows = 0;
    if (terminal_size(cols, rows)) screen_.resize(cols, rows);
    screen_.invalidate();
    last_picture_ = {};
  }

  BrailleScreen screen_;
  TermDecoder decoder_;
  std::vector<TermEvent> events_;
  std::string out_;
  Clock::time_point last_picture_{};
  struct sigaction old_[std::size(HANDLED)]{};
  bool installed_ = false;
};

}  // namespace

bool terminal_built() { return true; }

std::unique_ptr<run::Display> make_terminal() { return std::make_unique<Terminal>(); }

bool terminal_available(std::string& why) {
  if (!isatty(STDOUT_FILENO)) {
    why = "standard output is not a terminal";
    return false;
  }
  return terminal_can_draw(why);
}

}  // namespace displays
