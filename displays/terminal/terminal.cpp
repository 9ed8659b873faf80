// Terminal backend: the visual page as cells of dots in a plain terminal
// (over SSH, on a server, on the Linux console), or as an image where the
// terminal draws pixels (sixel, kitty graphics); keys from raw input.
//   implements: open (raw mode, alternate screen, hidden cursor, the
//     terminal asked what it draws), present (at most 30 pictures a second,
//     changes only), poll (decoded keystrokes, the break, suspend, resize),
//     close (everything given back as it was found, an image taken off)
//   limitations: needs a terminal with cursor addressing, of at least 40 x 12
//     (smaller while running: a notice until it is large enough again);
//     Ctrl-Z suspends instead of typing character 26
//   configuration: the terminal's answers (its device attributes listing
//     sixel, a reply to the kitty graphics query), its terminfo entry, the
//     locale, NO_COLOR and COLORTERM choose symbols and colours (term_caps.h);
//     --symbols and --colors override the choice; ESCDELAY (milliseconds)
//     sets how long a lone Esc waits for the rest of a key's sequence
//   dependencies: POSIX termios and signals, terminfo (ncurses' libtinfo);
//     draws and reads on /dev/tty, so standard output stays the program's own
//     ("^C", error lines). What is written to standard error while the
//     picture is up, where that is a terminal, is held back and written once
//     the terminal is given back, so no message vanishes with the picture.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "displays/backend.h"
#include "displays/terminal/cell_screen.h"
#include "displays/terminal/pixel_screen.h"
#include "displays/terminal/term_caps.h"
#include "displays/terminal/term_input.h"

namespace displays {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto MIN_PICTURE_INTERVAL = std::chrono::microseconds(1'000'000 / 30);
// How long the terminal has to answer what it draws; one that has not
// answered by then is drawn in cells (its late answers are dropped).
constexpr auto ANSWER_WAIT = std::chrono::milliseconds(300);
// The kitty graphics query (a 1 x 1 image that is not kept), then the text
// area's size in pixels, then the device attributes, which every terminal
// of today answers, last: answers come in order, so theirs ends the wait.
constexpr std::string_view KITTY_QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view PIXELS_QUERY = "\x1b[14t";
constexpr std::string_view ATTRIBUTES_QUERY = "\x1b[c";

// What the signal handlers see: flags for the frame loop, and what a fatal
// signal must give back before the process dies. (The signals that ask the
// program to stop are the run's: they are the break on every display.)
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_raw = 0;
int g_tty = -1;  // the controlling terminal: standard output stays the program's own
struct termios g_saved;

// The bytes that take and give back the screen, from the terminal's entry;
// built before the handlers are installed and not changed while they are.
std::string g_enter, g_leave;

// Standard error while the picture is up: where it is a terminal, it goes to
// a file in memory and is written out once the terminal is given back.
int g_held = -1;       // that file
int g_saved_err = -1;  // the real standard error while held
volatile sig_atomic_t g_holding = 0;

// Async-signal-safe: only write(2) and poll(2).
void write_fd(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd p = {fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;  // the terminal is gone (a hang-up): nothing more can be shown
    }
  }
}

void write_all(const char* data, size_t size) { write_fd(g_tty, data, size); }

void hold_stderr() {
  if (g_holding || !isatty(STDERR_FILENO)) return;
  if (g_held < 0) {
#ifdef __linux__
    g_held = memfd_create("ondrivex-stderr", MFD_CLOEXEC);
#else
    if (FILE* f = std::tmpfile()) {
      g_held = dup(fileno(f));
      std::fclose(f);
    }
#endif
    if (g_held < 0) return;  // then messages land on the picture, as they would anyway
  }
  if (g_saved_err < 0) g_saved_err = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (g_saved_err < 0) return;
  std::fflush(stderr);
  if (dup2(g_held, STDERR_FILENO) < 0) return;
  g_holding = 1;
}

// Async-signal-safe: dup2, lseek, read, write and ftruncate.
void release_stderr() {
  if (!g_holding) return;
  g_holding = 0;
  dup2(g_saved_err, STDERR_FILENO);
  if (lseek(g_held, 0, SEEK_SET) != 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(g_held, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    write_fd(STDERR_FILENO, buf, static_cast<size_t>(n));
  }
  if (ftruncate(g_held, 0) == 0) lseek(g_held, 0, SEEK_SET);
}

// Async-signal-safe: only write(2), tcsetattr(3) and the above.
void restore_terminal() {
  if (!g_raw) return;
  g_raw = 0;
  write_all(g_leave.data(), g_leave.size());
  tcsetattr(g_tty, TCSAFLUSH, &g_saved);
  release_stderr();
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
  write_all(g_enter.data(), g_enter.size());
  hold_stderr();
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

// The size in cells, and the text area in pixels where the terminal says
// (0 where not).
struct TermSize {
  int cols = 0, rows = 0, width = 0, height = 0;
};

bool terminal_size(TermSize& size) {
  struct winsize ws {};
  if (ioctl(g_tty, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  size = {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
  return true;
}

// ESCDELAY as curses reads it: milliseconds, where set to a number.
uint64_t esc_timeout() {
  const char* v = std::getenv("ESCDELAY");
  if (v == nullptr || *v == '\0') return TermDecoder::DEFAULT_ESC_TIMEOUT_MS;
  char* end = nullptr;
  const long ms = std::strtol(v, &end, 10);
  if (*end != '\0' || ms < 0) return TermDecoder::DEFAULT_ESC_TIMEOUT_MS;
  return static_cast<uint64_t>(std::min(ms, 10'000L));
}

uint64_t now_ms() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
          .count());
}

// Overrides of the terminal's automatic choice; empty: the choice stands.
struct TerminalOptions {
  std::string symbols;  // braille, blocks, ascii, sixel or kitty
  std::string colors;   // 24bit, 256, 16, 8 or none
  bool beam = false;    // the trace as a scope's beam, in an image
  int beam_afterglow_ms = light::DEFAULT_AFTERGLOW_MS;
};

class Terminal final : public run::Display {
 public:
  explicit Terminal(TerminalOptions options) : options_(std::move(options)) {}
  ~Terminal() override { close(); }

  run::Opened open(const run::Setup& setup) override {
    beam_ = setup.beam;
    std::string why;
    if (!take(why)) {
      close();
      return run::Opened::refused(why);
    }
    return run::Opened::taken();
  }

  void present(const run::Frame& frame) override {
    const auto now = Clock::now();
    if (!g_resized && now - last_picture_ < MIN_PICTURE_INTERVAL) return;
    const double dt_ms =
        last_picture_ == Clock::time_point{}
            ? 0.0
            : std::chrono::duration<double, std::milli>(now - last_picture_).count();
    last_picture_ = now;
    if (g_resized) {
      g_resized = 0;
      TermSize size;
      if (terminal_size(size)) resize(size);
    }
    out_.clear();
    if (pixels_) {
      pixel_screen_.encode(frame.page, out_, beam_ != nullptr ? beam_->shown() : pc::Path{}, dt_ms);
    } else {
      screen_.encode(frame.page, out_);
    }
    write_all(out_.data(), out_.size());
  }

  run::Input poll() override {
    run::Input input;
    if (g_stop) suspend();
    if (g_continued) resume();
    read_input();
    for (const TermEvent& e : events_) {
      if (e.kind == TermEvent::KEY) input.presses.emplace_back(e.key);
      if (e.kind == TermEvent::BREAK) input.presses.emplace_back(run::BreakKey{});
      if (e.kind == TermEvent::SUSPEND) suspend();
      if (e.kind == TermEvent::WINDOW_PIXELS && pixels_ && e.a > 0 && e.b > 0) {
        // The answer to the question a resize asked: the new text area.
        answered_ = {last_size_.cols, last_size_.rows, e.a, e.b};
        resize(last_size_);
      }
    }
    events_.clear();
    return input;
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
    for (int* fd : {&g_held, &g_saved_err}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  // Takes the terminal: raw mode, the alternate screen, the handlers, the
  // terminal asked what it draws; false with the reason (the caller gives
  // back what was taken).
  bool take(std::string& why) {
    TermCaps caps;
    std::string note;
    const TermEnvironment env = read_environment();
    if (!read_term_caps(std::getenv("TERM"), caps, note, why)) return false;
    g_tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (g_tty < 0) {
      why = "this process has no terminal";
      return false;
    }
    TermSize size;
    if (!terminal_size(size)) {
      why = "cannot read the terminal's size";
      return false;
    }
    if (too_small(size.cols, size.rows)) {
      why = "the terminal is " + std::to_string(size.cols) + " x " + std::to_string(size.rows) +
            ", smaller than the 40 x 12 the picture needs";
      return false;
    }
    if (tcgetattr(g_tty, &g_saved) != 0) {
      why = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
      return false;
    }
    g_enter = caps.enter_screen + caps.hide_cursor + caps.clear;
    // Without an alternate screen the picture is cleared away.
    g_leave = caps.sync_end + caps.reset + (caps.leave_screen.empty() ? caps.clear : "") +
              caps.show_cursor + caps.leave_screen;
    g_resized = 0;
    g_stop = 0;
    g_continued = 0;
    for (size_t i = 0; i < std::size(HANDLED); ++i)
      install(HANDLED[i], handler_for(HANDLED[i]), old_[i]);
    installed_ = true;
    if (!enter_raw()) {
      why = std::string("cannot put the terminal in raw mode: ") + std::strerror(errno);
      return false;
    }
    decoder_ = TermDecoder(esc_timeout());
    Symbols symbols{};
    Colors colors{};
    const bool force_symbols = parse_symbols(options_.symbols, symbols);
    const bool force_colors = parse_colors(options_.colors, colors);
    // The Linux console draws no pixels and shows what it does not know.
    const bool console = env.term == "linux" || env.term.starts_with("linux-");
    TermAnswers answers;
    if (!console && (!force_symbols || is_pixels(symbols))) {
      answers = ask(!force_symbols, size.width == 0);
    }
    const TermChoice choice = choose(caps, env, answers, force_symbols ? &symbols : nullptr,
                                     force_colors ? &colors : nullptr);
    pixels_ = is_pixels(choice.symbols);
    if (pixels_) {
      pixel_screen_ = PixelScreen(caps, choice.symbols);
      if (options_.beam) pixel_screen_.use_beam(options_.beam_afterglow_ms);
      // The image goes with the text when the terminal is given back.
      g_leave = caps.sync_end + caps.reset + pixel_screen_.remove() + caps.show_cursor +
                caps.leave_screen;
    } else {
      screen_ = CellScreen(std::move(caps), choice);
      if (options_.beam) {
        note += std::string(note.empty() ? "" : "; ") +
                "--beam draws in images, and this terminal is drawn in characters (try "
                "--symbols sixel or kitty in one that draws them)";
      }
    }
    resize(size);
    if (!note.empty()) std::fprintf(stderr, "ondrivex: %s\n", note.c_str());
    return true;
  }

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
    TermSize size;
    if (terminal_size(size)) resize(size);
    screen_.invalidate();
    pixel_screen_.invalidate();
    last_picture_ = {};
  }

  // Everything the terminal has sent, as events (after those the wait for
  // its answers read).
  void read_input() {
    char buf[256];
    for (;;) {
      const ssize_t n = ::read(g_tty, buf, sizeof buf);
      if (n <= 0) break;
      decoder_.feed(std::string_view(buf, static_cast<size_t>(n)), now_ms(), events_);
      if (n < static_cast<ssize_t>(sizeof buf)) break;
    }
    decoder_.idle(now_ms(), events_);
  }

  // Asks the terminal what it draws (and its size in pixels) and waits a
  // bounded time for the answers; keys typed meanwhile wait for poll.
  TermAnswers ask(bool kitty, bool pixel_size) {
    std::string q;
    if (kitty) q += KITTY_QUERY;
    if (pixel_size) q += PIXELS_QUERY;
    q += ATTRIBUTES_QUERY;
    write_all(q.data(), q.size());
    TermAnswers answers;
    const auto deadline = Clock::now() + ANSWER_WAIT;
    for (bool attributes = false; !attributes;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      struct pollfd p = {g_tty, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count()) + 1) < 0 && errno != EINTR) break;
      const size_t seen = events_.size();
      read_input();
      for (size_t i = seen; i < events_.size(); ++i) {
        const TermEvent& e = events_[i];
        if (e.kind == TermEvent::ATTRIBUTES) {
          answers.sixel = e.a != 0;
          attributes = true;
        } else if (e.kind == TermEvent::KITTY) {
          answers.kitty = e.a != 0;
        } else if (e.kind == TermEvent::WINDOW_PIXELS) {
          answered_ = {0, 0, e.a, e.b};
        }
      }
    }
    return answers;
  }

  // The screen to the terminal's size: the pixels from the terminal's
  // window size, or else from its answer (for the cells it had then).
  void resize(TermSize size) {
    last_size_ = size;
    if (!pixels_) {
      screen_.resize(size.cols, size.rows);
      return;
    }
    if ((size.width == 0 || size.height == 0) && answered_.width > 0) {
      if (answered_.cols == 0) answered_.cols = size.cols, answered_.rows = size.rows;
      size.width = answered_.width * size.cols / answered_.cols;
      size.height = answered_.height * size.rows / answered_.rows;
      if (answered_.cols != size.cols || answered_.rows != size.rows) {
        write_all(PIXELS_QUERY.data(), PIXELS_QUERY.size());  // for the exact size
      }
    }
    pixel_screen_.resize(size.cols, size.rows, size.width, size.height);
  }

  TerminalOptions options_;
  bool pixels_ = false;  // an image, not cells
  CellScreen screen_;
  PixelScreen pixel_screen_;
  TermSize last_size_, answered_;  // answered_: the text area the terminal said, for its cells
  TermDecoder decoder_;
  std::vector<TermEvent> events_;
  std::string out_;
  Clock::time_point last_picture_{};
  const run::Beam* beam_ = nullptr;  // the run's: each shown page's path
  struct sigaction old_[std::size(HANDLED)]{};
  bool installed_ = false;
};

// The same test as open's, short of taking the terminal: a terminal to draw
// on (whatever standard output is, since the picture goes to /dev/tty) that
// TERM describes.
bool terminal_available(std::string& why) {
  TermCaps caps;
  std::string note;
  if (!read_term_caps(std::getenv("TERM"), caps, note, why)) return false;
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (tty < 0) {
    why = "this process has no terminal";
    return false;
  }
  ::close(tty);
  return true;
}

}  // namespace

const Maker& terminal_maker() {
  static const Maker maker{
      terminal_available, [](const Settings& s) -> std::unique_ptr<run::Display> {
        return std::make_unique<Terminal>(
            TerminalOptions{s.text("--symbols"), s.text("--colors"), s.has("--beam"),
                            static_cast<int>(s.number("--phosphor", light::DEFAULT_AFTERGLOW_MS))});
      }};
  return maker;
}

}  // namespace displays
