// The controlling terminal's raw mode, its writes and its giving back.
#include "displays/terminal/term_tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace displays::tty {
namespace {

// What a fatal signal's handler may read: kept in plain globals.
volatile sig_atomic_t g_raw = 0;
int g_tty = -1;
struct termios g_saved;

// The bytes that take and give back the screen, from the terminal's entry.
std::string g_enter, g_leave;

// Standard error while the picture is up: where it is a terminal, it goes to
// a file in memory and is written out once the terminal is given back.
int g_held = -1;       // that file
int g_saved_err = -1;  // the real standard error while held
volatile sig_atomic_t g_holding = 0;

// Whether the last write stopped partway (the terminal may be inside an
// escape sequence or a string of graphics).
volatile sig_atomic_t g_cut = 0;

// How long giving the terminal back waits for a terminal that does not read.
constexpr int LEAVE_WAIT_MS = 200;

// Async-signal-safe: milliseconds of the monotonic clock.
int64_t now_ms() {
  struct timespec t {};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Async-signal-safe (write(2), poll(2), clock_gettime(2)): writes to the
// non-blocking `fd` what it takes, waiting for it at most `wait_ms` in all
// (0: not at all); the number of bytes written, or `size` where the
// terminal is gone (a hang-up: nothing more can be shown).
size_t write_fd(int fd, const char* data, size_t size, int wait_ms) {
  const int64_t deadline = now_ms() + wait_ms;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const int64_t left = deadline - now_ms();
      if (left <= 0) break;
      struct pollfd p = {fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left));
    } else {
      return size;
    }
  }
  return done;
}

// The terminal's: the same, and whether it stopped partway.
size_t write_tty(const char* data, size_t size, int wait_ms) {
  const size_t done = write_fd(g_tty, data, size, wait_ms);
  if (size > 0) g_cut = done < size;
  return done;
}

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
  // Standard error is the shell's terminal too, shared with it: made
  // non-blocking only while this writes to it, so a terminal that does not
  // read holds the end up no longer than LEAVE_WAIT_MS.
  const int flags = fcntl(STDERR_FILENO, F_GETFL);
  if (flags >= 0) fcntl(STDERR_FILENO, F_SETFL, flags | O_NONBLOCK);
  const int64_t deadline = now_ms() + LEAVE_WAIT_MS;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(g_held, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    const int64_t left = deadline - now_ms();
    const size_t size = static_cast<size_t>(n);
    if (left <= 0 || write_fd(STDERR_FILENO, buf, size, static_cast<int>(left)) < size) break;
  }
  if (flags >= 0) fcntl(STDERR_FILENO, F_SETFL, flags);
  if (ftruncate(g_held, 0) == 0) lseek(g_held, 0, SEEK_SET);
}

}  // namespace

bool open(std::string& why) {
  g_tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (g_tty < 0) {
    why = "this process has no terminal";
    return false;
  }
  return true;
}

bool save_mode(std::string& why) {
  if (tcgetattr(g_tty, &g_saved) == 0) return true;
  why = std::string("cannot read the terminal's mode: ") + std::strerror(errno);
  return false;
}

int fd() { return g_tty; }

void close() {
  restore();
  if (g_tty >= 0) {
    ::close(g_tty);
    g_tty = -1;
  }
  for (int* fd : {&g_held, &g_saved_err}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void set_screen_bytes(std::string enter, std::string leave) {
  g_enter = std::move(enter);
  g_leave = std::move(leave);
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
  // Now, not once the output has drained, which a terminal that does not
  // read never lets happen; what was typed before is dropped.
  tcflush(g_tty, TCIFLUSH);
  if (tcsetattr(g_tty, TCSANOW, &raw) != 0) return false;
  g_raw = 1;
  write_all(g_enter.data(), g_enter.size());
  hold_stderr();
  return true;
}

void restore() {
  if (!g_raw) return;
  g_raw = 0;
  // After a write cut short, the string terminator first: it ends a string
  // of graphics the terminal is inside, and is nothing anywhere else.
  static constexpr char ST[] = "\x1b\\";
  const bool taken = (!g_cut || write_tty(ST, 2, LEAVE_WAIT_MS) == 2) &&
                     write_tty(g_leave.data(), g_leave.size(), LEAVE_WAIT_MS) == g_leave.size();
  if (!taken) {
    // A terminal that does not read: what it has not taken is dropped, and
    // the bytes that give it back go on an empty queue.
    tcflush(g_tty, TCOFLUSH);
    write_tty(ST, 2, 0);
    write_tty(g_leave.data(), g_leave.size(), LEAVE_WAIT_MS);
  }
  tcflush(g_tty, TCIFLUSH);
  tcsetattr(g_tty, TCSANOW, &g_saved);
  release_stderr();
}

size_t write_some(const char* data, size_t size) { return write_tty(data, size, 0); }

void write_all(const char* data, size_t size) { write_tty(data, size, WRITE_WAIT_MS); }

bool size(TermSize& size) {
  struct winsize ws {};
  if (ioctl(g_tty, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) return false;
  size = {ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
  return true;
}

}  // namespace displays::tty
