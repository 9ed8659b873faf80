// A command run on a pseudo-terminal of its own, as a person at a terminal
// meets it: what it writes, keys typed into it, signals sent to it, the
// terminal's mode once it is gone, and a terminal that answers what it is
// asked as the test scripts it (each answer in pieces, with pauses between).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace test {

// A terminal's size in cells, and its text area in pixels (0: not said).
struct PtySize {
  unsigned short cols = 80, rows = 24, width = 0, height = 0;
};

class PtyRun {
 public:
  struct Piece {
    int after_ms;  // after the question came, or after the piece before
    std::string bytes;
  };
  // When `question` has been written (each time it is), the pieces are typed back.
  struct Answer {
    std::string question;
    std::vector<Piece> pieces;
  };
  using Size = PtySize;

  // Runs `command` under /bin/sh, its standard input, output and error the
  // terminal (unless the command redirects them), in a session of its own
  // whose controlling terminal that is; TERM is xterm-256color unless the
  // command sets it, no display is named, and no core is dumped. Start the
  // program with `exec` so that pid() is its own.
  explicit PtyRun(const std::string& command, std::vector<Answer> answers = {}, Size size = {})
      : answers_(std::move(answers)), scanned_(answers_.size(), 0) {
    struct winsize ws {};
    ws.ws_col = size.cols;
    ws.ws_row = size.rows;
    ws.ws_xpixel = size.width;
    ws.ws_ypixel = size.height;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      for (int fd = 0; fd <= 2; ++fd) dup2(slave_, fd);
      if (slave_ > 2) ::close(slave_);
      ::close(master_);
      const struct rlimit no_core {};
      setrlimit(RLIMIT_CORE, &no_core);
      setenv("TERM", "xterm-256color", 1);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("ESCDELAY");
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      kill(-pid_, SIGKILL);  // its process group, which is its own session's
      waitpid(pid_, nullptr, 0);
    }
    for (const int fd : {master_, slave_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // Reads and answers until `text` has come (true), the command has ended
  // or `timeout_ms` has passed.
  bool wait_for(std::string_view text, int timeout_ms = 5000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline || reap()) {
        drain();
        return out_.find(text) != std::string::npos;
      }
      pump(deadline);
    }
    return true;
  }
  // Reads and answers for `ms` milliseconds.
  void pass(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) pump(until);
  }
  // Typed at the terminal.
  void type(std::string_view bytes) { write_all(bytes); }
  void signal(int sig) const { kill(pid_, sig); }

  // The wait status once the command has ended (reading and answering
  // meanwhile), or -1 after `timeout_ms`.
  int wait_exit(int timeout_ms = 10000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!reap()) {
      if (Clock::now() >= deadline) return -1;
      pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
    }
    drain();
    return status_;
  }
  // Everything it wrote to the terminal.
  const std::string& output() const { return out_; }
  // The terminal's mode now.
  struct termios mode() const {
    struct termios t {};
    tcgetattr(slave_, &t);
    return t;
  }
  // Its peak resident memory in KB, once it has ended.
  long peak_kb() const { return usage_.ru_maxrss; }

 private:
  using Clock = std::chrono::steady_clock;

  void write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        return;
      } else {
        drain();  // it writes while we do: read it, or both wait
      }
    }
  }
  void drain() {
    char buf[65536];
    for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) {
      out_.append(buf, static_cast<size_t>(n));
    }
    for (size_t i = 0; i < answers_.size(); ++i) {
      for (size_t at; (at = out_.find(answers_[i].question, scanned_[i])) != std::string::npos;) {
        scanned_[i] = at + answers_[i].question.size();
        auto when = Clock::now();
        for (const Piece& p : answers_[i].pieces) {
          when += std::chrono::milliseconds(p.after_ms);
          due_.push_back({when, p.bytes});
        }
      }
    }
  }
  // Reads until `until` or the next piece of an answer, whichever is first,
  // and types the pieces that are due.
  void pump(Clock::time_point until) {
    for (size_t i = 0; i < due_.size();) {
      if (due_[i].first <= Clock::now()) {
        const std::string bytes = due_[i].second;
        due_.erase(due_.begin() + static_cast<std::ptrdiff_t>(i));
        write_all(bytes);
        i = 0;
      } else {
        until = std::min(until, due_[i].first);
        ++i;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    struct pollfd p = {master_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)) + 1);
    drain();
  }
  bool reap() {
    if (ended_) return true;
    if (pid_ <= 0) return ended_ = true;
    if (wait4(pid_, &status_, WNOHANG, &usage_) == pid_) ended_ = true;
    return ended_;
  }

  std::vector<Answer> answers_;
  std::vector<size_t> scanned_;  // where each answer's question is looked for next
  std::vector<std::pair<Clock::time_point, std::string>> due_;
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = -1;
  struct rusage usage_ {};
  std::string out_;
};

}  // namespace test
